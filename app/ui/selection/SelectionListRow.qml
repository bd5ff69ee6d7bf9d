import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// One photo of the expanded list: its thumbnail, name and album, the
// remove button and the handle that drags it. While dragged it floats,
// raised from 0 to 6.
Item {
    id: row
    required property int index
    required property string itemKey
    required property string displayName
    required property string albumName
    property bool dragged: false
    property real dragOffset: 0
    readonly property alias handle: handleArea

    signal tapped
    signal removeRequested

    implicitHeight: 72

    Pane {
        anchors.fill: parent
        padding: 0
        leftPadding: 16
        rightPadding: 4
        Material.elevation: row.dragged ? 6 : 0
        Behavior on Material.elevation {
            NumberAnimation {
                duration: 200
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
            }
        }
        background: Rectangle {
            color: row.dragged ? Theme.elevatedSurface : "transparent"
        }

        MouseArea {
            anchors.fill: parent
            onClicked: row.tapped()
        }

        RowLayout {
            anchors.fill: parent
            spacing: 16
            GalleryThumbnail {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                itemKey: row.itemKey
                heroTag: "show-selection:" + row.itemKey
                thumbnailSize: 48
                fit: Image.PreserveAspectFit
                shadow: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    objectName: "rowTitle"
                    Layout.fillWidth: true
                    text: row.displayName
                    font: Theme.bodyLarge
                    color: Theme.onSurface
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    HoverHandler {
                        id: nameHover
                    }
                    ToolTip.visible: nameHover.hovered
                    ToolTip.text: row.displayName
                }
                PlainLabel {
                    Layout.fillWidth: true
                    visible: row.albumName.length > 0
                    text: row.albumName
                    font: Theme.bodyMedium
                    color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            AppToolButton {
                objectName: "removeButton"
                contentItem: AppIcon {
                    name: "close"
                    color: Theme.onSurfaceVariant
                }
                ToolTip.visible: hovered
                ToolTip.text: Tr.catalog.text("delete")
                onClicked: row.removeRequested()
            }
            Item {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                AppIcon {
                    anchors.centerIn: parent
                    name: "drag_indicator"
                    size: 28
                    color: Theme.onSurfaceVariant
                }
                MouseArea {
                    id: handleArea
                    objectName: "dragHandle"
                    anchors.fill: parent
                    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    preventStealing: true
                }
            }
        }
    }
}
