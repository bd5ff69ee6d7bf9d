import QtQuick
import Vistafold

// While the show's photos are prepared: after half a second the ring in the
// primary colour with "Preparing photos…"; a failed preparation shows its
// error instead.
Item {
    id: view
    required property RemoteControlModel model

    Column {
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 16

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 96
            height: 96
            visible: view.model.progressShown && !view.model.failed

            ProgressRing {
                objectName: "preparingRing"
                anchors.fill: parent
                value: view.model.progressKnown ? view.model.progressFraction : -1
                color: Theme.primary
            }

            Text {
                objectName: "preparingPercent"
                anchors.centerIn: parent
                visible: view.model.progressKnown
                text: view.model.percentText
                color: Theme.onSurface
                font: Theme.titleMedium
            }
        }

        // The error text can carry a file name or the display's name: only
        // plain text, and a few lines at most.
        PlainLabel {
            objectName: "preparingText"
            width: parent.width
            visible: view.model.progressShown || view.model.failed
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
            text: view.model.failed ? view.model.errorText : Tr.catalog.text("preparingPhotos")
            color: Theme.onSurface
            font: Theme.bodyLarge
        }
    }
}
