import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The name under which other devices see this one, with its edit button.
Pane {
    id: card
    property string name
    signal editRequested

    padding: 16
    Material.elevation: 4
    background: Rectangle {
        color: Theme.surface
        radius: 16
        border.width: 2
        border.color: Qt.rgba(Theme.outlineVariant.r, Theme.outlineVariant.g, Theme.outlineVariant.b, Theme.dark ? 0.45 : 0.55)
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 4
        PlainLabel {
            Layout.fillWidth: true
            text: Tr.catalog.text("deviceNameHint")
            color: Theme.onSurfaceVariant
            font: Theme.bodyMedium
        }
        RowLayout {
            Layout.fillWidth: true
            PlainLabel {
                objectName: "thisDeviceName"
                Layout.fillWidth: true
                text: card.name
                color: Theme.onSurface
                font: Theme.bodyLarge
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            AppToolButton {
                objectName: "editNameButton"
                ToolTip.visible: hovered
                ToolTip.text: Tr.catalog.text("editName")
                Accessible.name: Tr.catalog.text("editName")
                contentItem: AppIcon {
                    name: "edit"
                    size: 18
                    color: Theme.onSurfaceVariant
                }
                onClicked: card.editRequested()
            }
        }
    }
}
