import QtQuick
import QtQuick.Layouts
import Vistafold

// The show's photos are being prepared, or could not be: the progress ring
// with its percentage, or the error text; for an incoming show the count
// received and, after an error, "Retry". The strip at the top holds Close.
Rectangle {
    id: view
    required property SlideshowScreenModel model

    color: "black"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        spacing: 0

        Item {
            Layout.alignment: Qt.AlignHCenter
            visible: !view.model.hasError
            implicitWidth: 96
            implicitHeight: 96
            ProgressRing {
                objectName: "preparingRing"
                anchors.fill: parent
                value: view.model.preparingFraction
                color: Theme.overlayAccent
            }
            Text {
                objectName: "preparingPercent"
                anchors.centerIn: parent
                visible: view.model.preparingFraction >= 0
                text: view.model.percentText
                color: "white"
                font: Theme.titleMedium
            }
        }
        // The error text can carry a file name: only plain text.
        PlainLabel {
            objectName: "preparingText"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: view.width - 48
            Layout.topMargin: view.model.hasError ? 0 : 16
            text: view.model.hasError ? view.model.errorText : Tr.catalog.text("preparingPhotos")
            color: "white"
            font: Theme.bodyLarge
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            objectName: "receivedCount"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            visible: view.model.incoming
            text: view.model.receivedText
            color: "white"
            opacity: 0.7
            font: Theme.bodyMedium
        }
        AppButton {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            visible: view.model.incoming && view.model.hasError
            text: Tr.catalog.text("retry")
            onClicked: view.model.retry()
            contentItem: Row {
                spacing: 8
                AppIcon {
                    name: Icons.refresh
                    size: 18
                    color: Theme.onPrimary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: Tr.catalog.text("retry")
                    color: Theme.onPrimary
                    font: Theme.labelLarge
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: closeButton.height + 8 + Theme.systemPadding
        color: Qt.rgba(0, 0, 0, 0.54)

        LabelledIconButton {
            id: closeButton
            objectName: "preparingClose"
            x: 4 + Theme.systemPadding
            y: 4 + Theme.systemPadding
            label: Tr.catalog.text("close")
            iconName: Icons.close
            onClicked: view.model.close()
        }
    }
}
