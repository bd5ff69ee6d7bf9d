pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Vistafold

// The expanded panel as a grid: two rows per page of square cells at
// least 124 wide. A photo dragged by the pointer carries a copy of its
// tile, the tile left behind is drawn at 35 %, the cell under the pointer
// lights up, and the drop puts the photo on that cell.
Item {
    id: grid
    objectName: "selectionGrid"
    readonly property real innerWidth: grid.width > 0 ? grid.width - 16 : 500
    readonly property int columns: SelectionPanelModel.gridColumns
    readonly property real cell: grid.innerWidth / grid.columns
    readonly property int shown: SelectionPanelModel.gridShown
    property int dragFrom: -1
    property int hoverCell: -1

    implicitHeight: 8 + Math.ceil(grid.shown / grid.columns) * grid.cell

    ThumbnailPrefetcher {
        itemKeys: SelectionPanelModel.gridPrefetchKeys
        size: ThumbnailService.decodeSize(256, grid.Screen.devicePixelRatio)
    }

    // The cell under a point of the grid's cells, -1 outside them.
    function cellAt(x, y) {
        if (x < 0 || y < 0 || x >= grid.innerWidth)
            return -1;
        const index = Math.floor(y / grid.cell) * grid.columns + Math.floor(x / grid.cell);
        return index < grid.shown ? index : -1;
    }

    Item {
        id: cells
        x: 8
        y: 8
        width: grid.innerWidth
        height: grid.implicitHeight - 8

        Repeater {
            model: grid.shown
            delegate: SelectionGridTile {
                id: tile
                objectName: "gridTile"
                required property int index
                x: (tile.index % grid.columns) * grid.cell
                y: Math.floor(tile.index / grid.columns) * grid.cell
                width: grid.cell
                height: grid.cell
                itemKey: SelectionPanelModel.keys[tile.index] ?? ""
                desktop: SelectionPanelModel.desktop
                highlighted: grid.dragFrom >= 0 && grid.hoverCell === tile.index && grid.dragFrom !== tile.index
                opacity: grid.dragFrom === tile.index ? 0.35 : 1
                onTapped: SelectionPanelModel.openPreview(tile.index)
                onRemoveRequested: SelectionPanelModel.removeAt(tile.index)

                DragHandler {
                    id: drag
                    target: null
                    enabled: SelectionPanelModel.desktop
                    onActiveChanged: {
                        if (drag.active) {
                            grid.dragFrom = tile.index;
                        } else {
                            const onto = grid.hoverCell;
                            const from = grid.dragFrom;
                            grid.dragFrom = -1;
                            grid.hoverCell = -1;
                            if (from >= 0 && onto >= 0 && onto !== from)
                                SelectionPanelModel.gridDrop(from, onto);
                        }
                    }
                    onCentroidChanged: {
                        if (!drag.active)
                            return;
                        const p = tile.mapToItem(cells, drag.centroid.position.x, drag.centroid.position.y);
                        grid.hoverCell = grid.cellAt(p.x, p.y);
                        ghost.x = p.x - grid.cell / 2;
                        ghost.y = p.y - grid.cell / 2;
                    }
                }
            }
        }

        // The copy of the dragged tile under the pointer.
        SelectionGridTile {
            id: ghost
            objectName: "dragCopy"
            visible: grid.dragFrom >= 0
            z: 20
            width: grid.cell
            height: grid.cell
            itemKey: grid.dragFrom >= 0 ? (SelectionPanelModel.keys[grid.dragFrom] ?? "") : ""
            desktop: SelectionPanelModel.desktop
        }
    }
}
