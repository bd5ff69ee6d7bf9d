pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The show destination: the working selection on top, then the devices a
// show can be started on (a tap starts it there), this device, and under
// the expand icon the targets the filters hide. Pulling the list down
// refreshes the nearby devices. A ring turns until the library is read.
Item {
    id: tab
    property real windowWidth: tab.Window.width > 0 ? tab.Window.width : tab.width
    readonly property var metrics: ShowTabViewModel.layout(tab.windowWidth, tab.width)
    // How far the list must be pulled past its top to refresh.
    readonly property real pullDistance: 80
    // The floating button steps aside while the list scrolls towards its
    // end (the rows' drag handles pass under it), and comes back when the
    // list scrolls back or rests at its top or its end (which scrolls
    // clear of the button).
    property bool floatingButtonAside: false
    property real lastContentY: 0

    BusyIndicator {
        objectName: "libraryLoading"
        anchors.centerIn: parent
        visible: !ShowTabViewModel.loaded
        running: visible
    }

    Flickable {
        id: list
        objectName: "showTabList"
        visible: ShowTabViewModel.loaded
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + tab.metrics.topPadding + tab.metrics.bottomPadding
        // The list's end scrolls clear of the floating button.
        bottomMargin: 88
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: {
            if (list.contentY < -tab.pullDistance)
                ShowTabViewModel.refresh();
        }
        onContentYChanged: {
            const step = list.contentY - tab.lastContentY;
            tab.lastContentY = list.contentY;
            if (list.contentY <= 0 || list.atYEnd)
                tab.floatingButtonAside = false;
            else if (step > 0.5 && !scrollToEnd.running)
                tab.floatingButtonAside = true;
            else if (step < -0.5)
                tab.floatingButtonAside = false;
        }
        ScrollBar.vertical: ScrollBar {}

        NumberAnimation {
            id: scrollToEnd
            target: list
            property: "contentY"
            duration: 1000
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
        Connections {
            target: ShowTabViewModel
            function onScrollToEndRequested() {
                if (!list.visible)
                    return;
                scrollToEnd.to = Math.max(0, list.contentHeight + list.bottomMargin - list.height);
                scrollToEnd.restart();
            }
        }

        Column {
            id: column
            x: tab.metrics.sidePadding
            y: tab.metrics.topPadding
            width: list.width - 2 * tab.metrics.sidePadding

            SelectionPanel {
                width: column.width
            }

            RowLayout {
                objectName: "nearbyHeader"
                width: column.width
                spacing: 0
                PlainLabel {
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.rightToLeft ? 0 : 20
                    Layout.rightMargin: Theme.rightToLeft ? 20 : 0
                    text: Tr.catalog.text("nearbyDevices")
                    color: Theme.onSurface
                    font: Theme.titleMedium
                    elide: Text.ElideRight
                }
                ScanButton {
                    scanning: ShowTabViewModel.scanning
                }
                DeviceTypeFilterMenu {
                    objectName: "deviceTypeFilter"
                    Layout.rightMargin: Theme.rightToLeft ? 0 : 4
                    Layout.leftMargin: Theme.rightToLeft ? 4 : 0
                    hiddenTypes: ShowTabViewModel.hiddenTypes
                    onToggled: type => ShowTabViewModel.toggleHiddenType(type)
                }
            }

            // The example card grows in from the top while fading in, and
            // shrinks back while fading out. The first device found while
            // the card stands alone takes its place at once, so that
            // nothing moves under the pointer; the card stays away until
            // the scan ends.
            Item {
                id: exampleSlot
                objectName: "exampleCardSlot"
                property bool replaced: false
                property int targetCount: targets.count
                readonly property bool shown: ShowTabViewModel.exampleCardShown && !exampleSlot.replaced
                width: column.width
                height: exampleSlot.shown ? example.implicitHeight : 0
                opacity: exampleSlot.shown ? 1 : 0
                visible: exampleSlot.height > 0
                clip: true
                onTargetCountChanged: {
                    if (exampleSlot.targetCount > 0 && exampleSlot.shown && ShowTabViewModel.scanning && !targets.shownBefore)
                        exampleSlot.replaced = true;
                    targets.shownBefore = exampleSlot.targetCount > 0;
                }
                Connections {
                    target: ShowTabViewModel
                    function onScanningChanged() {
                        if (!ShowTabViewModel.scanning)
                            exampleSlot.replaced = false;
                    }
                }
                Behavior on height {
                    enabled: !exampleSlot.replaced
                    NumberAnimation {
                        duration: ShowTabViewModel.exampleCardAnimationMs
                        easing.type: Easing.InOutQuad
                    }
                }
                Behavior on opacity {
                    NumberAnimation {
                        duration: ShowTabViewModel.exampleCardAnimationMs
                    }
                }
                ExampleDeviceCard {
                    id: example
                    width: exampleSlot.width
                    shimmering: ShowTabViewModel.scanning
                }
            }

            Repeater {
                id: targets
                // Whether tiles stood in the list before its count changed.
                property bool shownBefore: false
                model: ShowTabViewModel.visibleTargets
                delegate: NearbyDeviceTile {
                    id: shownTile
                    objectName: "visibleTile" + index
                    width: column.width
                    onTapped: ShowTabViewModel.startShow(false, shownTile.index)
                }
            }

            AppToolButton {
                id: expand
                objectName: "expandHiddenTargets"
                anchors.horizontalCenter: parent.horizontalCenter
                padding: 8
                readonly property string tip: Tr.catalog.text(ShowTabViewModel.hiddenTargetsExpanded ? "showLess" : "showMore")
                ToolTip.visible: hovered
                ToolTip.text: expand.tip
                Accessible.name: expand.tip
                contentItem: AppIcon {
                    name: ShowTabViewModel.hiddenTargetsExpanded ? "expand_less" : "expand_more"
                    color: Theme.onSurfaceVariant
                }
                onClicked: ShowTabViewModel.toggleHiddenTargets()
            }
            Item {
                width: 1
                height: 10
            }

            // The hidden devices, made while they are expanded or fading.
            AheadLoader {
                id: hiddenSection
                objectName: "hiddenSection"
                width: column.width
                opacity: ShowTabViewModel.hiddenTargetsExpanded ? 1 : 0
                visible: hiddenSection.opacity > 0
                // By its own opacity: the tab hidden behind another
                // destination keeps the section.
                active: hiddenSection.opacity > 0
                height: hiddenSection.item ? (hiddenSection.item as Item).implicitHeight : 0
                source: Qt.resolvedUrl("HiddenTargetsSection.qml")
                Behavior on opacity {
                    NumberAnimation {
                        duration: 500
                    }
                }
            }
        }
    }

    // The refresh indicator, 40 below the list's top while a refresh runs
    // or the list is pulled down.
    BusyIndicator {
        objectName: "refreshIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40
        width: 40
        height: 40
        visible: ShowTabViewModel.loaded && (ShowTabViewModel.refreshing || list.contentY < -tab.pullDistance / 2)
        running: visible
    }
}
