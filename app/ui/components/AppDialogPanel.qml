import QtQuick
import QtQuick.Layouts
import Vistafold

// The panel of a bottom dialog: at most maxWidth wide, top corners rounded
// 24, bottom corners square, a centred header (title in bold headlineSmall,
// message in bodyLarge) over the content.
Rectangle {
    id: panel
    property string title
    property string message
    property color titleColor: Theme.onSurface
    property real panelPadding: 16
    property real bottomPanelPadding: 16
    property real maxWidth: 640
    default property alias content: contentBox.data
    readonly property bool hasHeader: panel.title.length > 0 || panel.message.length > 0

    implicitWidth: panel.maxWidth
    implicitHeight: column.implicitHeight
    radius: 24

    // Square bottom corners under the rounded top ones.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: panel.radius
        color: panel.color
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0

        PlainLabel {
            objectName: "dialogTitle"
            visible: panel.title.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: panel.panelPadding
            Layout.rightMargin: panel.panelPadding
            Layout.topMargin: panel.panelPadding
            text: panel.title
            color: panel.titleColor
            font.pixelSize: Theme.headlineSmall.pixelSize
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            // A title naming a peer ("Delete …?") stays within three lines.
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        PlainLabel {
            objectName: "dialogMessage"
            visible: panel.message.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: panel.panelPadding
            Layout.rightMargin: panel.panelPadding
            Layout.topMargin: panel.title.length > 0 ? 8 : panel.panelPadding
            text: panel.message
            color: panel.titleColor
            font: Theme.bodyLarge
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item {
            id: contentBox
            Layout.fillWidth: true
            Layout.leftMargin: panel.panelPadding
            Layout.rightMargin: panel.panelPadding
            Layout.topMargin: panel.hasHeader ? 16 : panel.panelPadding
            Layout.bottomMargin: panel.bottomPanelPadding
            implicitHeight: contentBox.childrenRect.height
        }
    }
}
