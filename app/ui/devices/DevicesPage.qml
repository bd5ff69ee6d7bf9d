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
    readonly property var metrics: DevicesViewModel.layout(page.windowWidth, page.width)

    Component.onCompleted: DevicesViewModel.setPageShown(true)
    Component.onDestruction: DevicesViewModel.setPageShown(false)

    Flickable {
        id: list
        objectName: "pairedDevicesList"
        visible: DevicesViewModel.hasPairedDevices
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * page.metrics.verticalPadding
        // The list's end scrolls clear of the floating button.
        bottomMargin: 88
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
                model: DevicesViewModel.pairedDevices
                delegate: PairedDeviceTile {
                    id: tile
                    objectName: "pairedTile" + index
                    width: column.width
                    implicitHeight: 80
                    radius: page.metrics.tileRadius
                    z: dragged ? 10 : 0
                    // The dragged tile follows the pointer; the ones between
                    // its place and the place it would take move aside.
                    readonly property real shift: page.shiftOf(index)
                    property real shownShift: shift
                    Behavior on shownShift {
                        enabled: page.dragging
                        NumberAnimation {
                            duration: 150
                            easing.type: Easing.OutCubic
                        }
                    }
                    transform: Translate { y: tile.dragged ? tile.dragOffset : tile.shownShift }
                    onTapped: DevicesViewModel.editPairedDevice(index)
                    onDeleteRequested: DevicesViewModel.removePairedDevice(index)

                    property real pressY: 0
                    Connections {
                        target: tile.handle
                        function onPressed(mouse) {
                            tile.pressY = tile.handle.mapToItem(column, mouse.x, mouse.y).y;
                            tile.dragged = true;
                            page.dragStep = tile.height + column.spacing;
                            page.dragFrom = tile.index;
                            page.dragTarget = tile.index;
                            page.dragging = true;
                        }
                        function onPositionChanged(mouse) {
                            if (!tile.dragged)
                                return;
                            tile.dragOffset = tile.handle.mapToItem(column, mouse.x, mouse.y).y - tile.pressY;
                            page.dragTarget = page.targetOf(tile.index, tile.y + tile.dragOffset + tile.height / 2, tile.dragOffset > 0);
                        }
                        function onReleased() {
                            const from = tile.index;
                            const target = page.targetOf(from, tile.y + tile.dragOffset + tile.height / 2, tile.dragOffset > 0);
                            page.endDrag(tile);
                            // The model counts the destination before the
                            // moved device is taken out.
                            if (target !== from)
                                DevicesViewModel.moveDevice(from, target > from ? target + 1 : target);
                        }
                        function onCanceled() {
                            page.endDrag(tile);
                        }
                    }
                }
            }
        }
    }

    property bool dragging: false
    // While a tile is dragged: its index, the place it would take if dropped
    // now and the room it takes (its height and the spacing).
    property int dragFrom: -1
    property int dragTarget: -1
    property real dragStep: 0

    // The place a tile dragged from `from` takes when its middle is at
    // `middle` (moving down or not): the index of the tile under it, by the
    // tiles' places before the drag.
    function targetOf(from, middle, down) {
        for (let i = 0; i < tiles.count; ++i) {
            const other = tiles.itemAt(i);
            if (middle >= other.y && middle < other.y + other.height + column.spacing)
                return i;
        }
        return down ? tiles.count - 1 : 0;
    }

    // How far the tile at `index` moves aside while a drag would put the
    // dragged tile at dragTarget.
    function shiftOf(index) {
        if (!dragging || index === dragFrom)
            return 0;
        if (dragFrom < index && index <= dragTarget)
            return -dragStep;
        if (dragTarget <= index && index < dragFrom)
            return dragStep;
        return 0;
    }

    function endDrag(tile) {
        page.dragging = false;
        page.dragFrom = -1;
        page.dragTarget = -1;
        tile.dragOffset = 0;
        tile.dragged = false;
    }

    Flickable {
        id: emptyView
        objectName: "devicesEmptyView"
        visible: !DevicesViewModel.hasPairedDevices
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
