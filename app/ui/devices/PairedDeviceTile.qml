import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// One paired device: its type icon, its shown name, the delete button and
// the handle that drags it. A tap edits it. While dragged it floats on the
// secondary container, raised from 0 to 6.
Item {
    id: tile
    required property int index
    required property string name
    required property int deviceType
    property real radius: 0
    property bool dragged: false
    property real dragOffset: 0
    readonly property alias handle: handleArea

    signal tapped
    signal deleteRequested

    implicitHeight: 72

    Pane {
        id: surface
        width: tile.width
        height: tile.height
        padding: 0
        leftPadding: 16
        Material.elevation: tile.dragged ? 6 : 0
        Behavior on Material.elevation {
            NumberAnimation {
                duration: 200
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
            }
        }
        background: Rectangle {
            radius: tile.radius
            color: tile.dragged ? Theme.secondaryContainer : Theme.surfaceContainerLow
        }

        MouseArea {
            anchors.fill: parent
            onClicked: tile.tapped()
        }

        RowLayout {
            anchors.fill: parent
            spacing: 16
            AppIcon {
                name: DevicesViewModel.deviceTypeIcon(tile.deviceType)
                size: 40
                color: Theme.onSurfaceVariant
            }
            PlainLabel {
                objectName: "pairedDeviceName"
                Layout.fillWidth: true
                text: tile.name
                color: Theme.onSurface
                font: Theme.bodyLarge
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            AppToolButton {
                objectName: "deleteButton"
                ToolTip.visible: hovered
                ToolTip.text: Tr.catalog.text("delete")
                Accessible.name: Tr.catalog.text("delete")
                contentItem: AppIcon {
                    name: "delete"
                    color: Theme.error
                }
                onClicked: tile.deleteRequested()
            }
            Item {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Layout.rightMargin: 8
                AppIcon {
                    anchors.centerIn: parent
                    name: "drag_handle"
                    size: 28
                    color: Theme.onSurfaceVariant
                }
                MouseArea {
                    id: handleArea
                    objectName: "reorderHandle"
                    anchors.fill: parent
                    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    preventStealing: true
                }
            }
        }
    }
}
