pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The devices destination: this device's name on top, then the paired
// devices in the user's order, each editable, deletable and draggable by
// its handle; "No paired devices" when there is none.
Item {
    id: page
    property real windowWidth: page.Window.width > 0 ? page.Window.width : page.width
    readonly property var metrics: Devices.layout(page.windowWidth, page.width)

    Component.onCompleted: Devices.setPageShown(true)
    Component.onDestruction: Devices.setPageShown(false)

    Flickable {
        id: list
        objectName: "pairedDevicesList"
        visible: Devices.hasPairedDevices
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * page.metrics.verticalPadding
        clip: true
        interactive: !page.dragging

        Column {
            id: column
            x: page.metrics.sidePadding
            y: page.metrics.verticalPadding
            width: list.width - 2 * page.metrics.sidePadding
            spacing: page.metrics.roomy ? 8 : 0

            ThisDeviceCardSlot {
                width: column.width
                metrics: page.metrics
            }
            Repeater {
                id: tiles
                model: Devices.pairedDevices
                delegate: PairedDeviceTile {
                    id: tile
                    objectName: "pairedTile" + index
                    width: column.width
                    implicitHeight: 80
                    radius: page.metrics.tileRadius
                    z: dragged ? 10 : 0
                    transform: Translate { y: tile.dragOffset }
                    onTapped: Devices.editPairedDevice(index)
                    onDeleteRequested: Devices.removePairedDevice(index)

                    property real pressY: 0
                    Connections {
                        target: tile.handle
                        function onPressed(mouse) {
                            tile.pressY = tile.handle.mapToItem(column, mouse.x, mouse.y).y;
                            tile.dragged = true;
                            page.dragging = true;
                        }
                        function onPositionChanged(mouse) {
                            if (tile.dragged)
                                tile.dragOffset = tile.handle.mapToItem(column, mouse.x, mouse.y).y - tile.pressY;
                        }
                        function onReleased() {
                            page.dropTile(tile.index, tile.y + tile.dragOffset + tile.height / 2, tile.dragOffset > 0);
                            tile.dragOffset = 0;
                            tile.dragged = false;
                            page.dragging = false;
                        }
                        function onCanceled() {
                            tile.dragOffset = 0;
                            tile.dragged = false;
                            page.dragging = false;
                        }
                    }
                }
            }
        }
    }

    property bool dragging: false

    // The drop of the tile at `from` whose middle is at `middle`: the index
    // of the tile under it, counted before the dragged one is taken out.
    function dropTile(from, middle, down) {
        let target = -1;
        for (let i = 0; i < tiles.count; ++i) {
            const other = tiles.itemAt(i);
            if (middle >= other.y && middle < other.y + other.height + column.spacing) {
                target = i;
                break;
            }
        }
        if (target < 0)
            target = down ? tiles.count - 1 : 0;
        if (target !== from)
            Devices.moveDevice(from, down ? target + 1 : target);
    }

    Flickable {
        id: emptyView
        objectName: "devicesEmptyView"
        visible: !Devices.hasPairedDevices
        anchors.fill: parent
        contentHeight: Math.max(height, emptyColumn.implicitHeight)
        ColumnLayout {
            id: emptyColumn
            x: page.metrics.sidePadding
            y: page.metrics.verticalPadding
            width: emptyView.width - 2 * page.metrics.sidePadding
            height: Math.max(implicitHeight, emptyView.height - page.metrics.verticalPadding)
            spacing: 0
            ThisDeviceCardSlot {
                Layout.fillWidth: true
                metrics: page.metrics
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                PlainLabel {
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -4
                    text: Tr.catalog.text("noPairedDevices")
                    color: Theme.onSurface
                    opacity: 0.5
                    font: Theme.bodyLarge
                }
            }
        }
    }
}
