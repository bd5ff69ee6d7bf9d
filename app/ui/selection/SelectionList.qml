pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Vistafold

// The expanded panel as a list: 5 rows per page, reordered by the drag
// handles (at once on desktop), each row opening the preview.
Item {
    id: list
    readonly property int shown: SelectionPanelModel.listShown
    readonly property real rowHeight: 72

    implicitHeight: list.shown * list.rowHeight
    clip: true

    ThumbnailPrefetcher {
        itemKeys: SelectionPanelModel.listPrefetchKeys
        size: ThumbnailService.decodeSize(48, list.Screen.devicePixelRatio)
    }

    ListView {
        id: rows
        objectName: "selectionList"
        anchors.fill: parent
        interactive: false
        model: SelectionPanelModel.items
        delegate: SelectionListRow {
            id: row
            objectName: "selectionRow"
            width: rows.width
            height: list.rowHeight
            visible: row.index < list.shown
            z: row.dragged ? 10 : 0
            transform: Translate {
                y: row.dragOffset
            }
            onTapped: SelectionPanelModel.openPreview(row.index)
            onRemoveRequested: SelectionPanelModel.removeAt(row.index)

            property real pressY: 0
            Connections {
                target: row.handle
                function onPressed(mouse) {
                    row.pressY = row.handle.mapToItem(rows, mouse.x, mouse.y).y;
                    row.dragged = true;
                }
                function onPositionChanged(mouse) {
                    if (row.dragged)
                        row.dragOffset = row.handle.mapToItem(rows, mouse.x, mouse.y).y - row.pressY;
                }
                function onReleased() {
                    const offset = row.dragOffset;
                    row.dragOffset = 0;
                    row.dragged = false;
                    SelectionPanelModel.listDrop(row.index, offset, list.rowHeight);
                }
                function onCanceled() {
                    row.dragOffset = 0;
                    row.dragged = false;
                }
            }
        }
    }
}
