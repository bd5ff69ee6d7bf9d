import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The recent destination: the filter chips, the grid of album cards (or
// the empty view) scrolling as one list, and the selection toolbar
// floating above them. Every decision is the `RecentTabViewModel`'s.
Item {
    id: tab
    property int zoom: 0
    readonly property real padding: 10
    readonly property int columnCount: RecentTabViewModel.columns(tab.width, tab.zoom)

    Component.onCompleted: RecentTabViewModel.attach()
    Component.onDestruction: RecentTabViewModel.detach()

    BusyIndicator {
        objectName: "recentLoading"
        anchors.centerIn: parent
        visible: !RecentTabViewModel.loaded
        running: !RecentTabViewModel.loaded
    }

    GridView {
        id: grid
        objectName: "recentGrid"
        anchors.fill: parent
        anchors.leftMargin: tab.padding
        anchors.rightMargin: tab.padding
        visible: RecentTabViewModel.loaded
        clip: true
        model: RecentTabViewModel.cards
        cellWidth: Math.floor(grid.width / tab.columnCount)
        cellHeight: cellWidth / 0.83
        bottomMargin: 88
        boundsBehavior: Flickable.StopAtBounds
        header: RecentChipRow {
            width: GridView.view ? GridView.view.width : 0
        }
        delegate: AlbumCard {
            width: (GridView.view as GridView).cellWidth
            height: (GridView.view as GridView).cellHeight
            selectionMode: RecentTabViewModel.selectionMode
        }
        ScrollBar.vertical: ScrollBar {}
    }

    Column {
        objectName: "recentEmpty"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 56 + (tab.height - 56 - height) / 2
        visible: RecentTabViewModel.loaded && RecentTabViewModel.visibleCount === 0
        spacing: 8

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "photo_library"
            size: 128
            color: Theme.outline
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.catalog.text("startUsingApp")
            color: Theme.outline
            font: Theme.titleMedium
        }
    }

    RecentToolbar {
        objectName: "recentToolbar"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(500, tab.width - 32)
        visible: RecentTabViewModel.loaded && opacity > 0
        selectionMode: RecentTabViewModel.selectionMode
        selectedCount: RecentTabViewModel.selectedCount
        visibleCount: RecentTabViewModel.visibleCount
        allSelectedPinned: RecentTabViewModel.allSelectedPinned
        onCancel: RecentTabViewModel.cancelSelection()
        onOpenInShow: RecentTabViewModel.openSelected()
        onTogglePin: RecentTabViewModel.pinSelected()
        onSelectAll: RecentTabViewModel.selectAll()
        onInvert: RecentTabViewModel.invertSelection()
        onDeleteSelected: RecentTabViewModel.deleteSelected()
    }
}
