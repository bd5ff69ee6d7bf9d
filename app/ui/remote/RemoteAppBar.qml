import QtQuick
import QtQuick.Layouts
import Vistafold

// The app bar of the remote control: the show's icon, the display's name
// and Close, on the backdrop layer continued from the page behind it.
Item {
    id: bar
    required property RemoteControlModel model
    property real pageWidth: 0
    property real pageHeight: 0

    signal closeClicked

    implicitHeight: 56

    BackdropDecoration {
        anchors.fill: parent
        pageWidth: bar.pageWidth
        pageHeight: bar.pageHeight
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 4
        spacing: 16

        AppIcon {
            name: Icons.remoteShow
            color: Theme.primary
        }

        PlainLabel {
            objectName: "remoteTitle"
            Layout.fillWidth: true
            text: bar.model.alias
            elide: Text.ElideRight
            color: Theme.onSurface
            font: Theme.titleLarge
        }

        CloseIconButton {
            objectName: "remoteClose"
            onClicked: bar.closeClicked()
        }
    }
}
