import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The recent destination: the filter chips, the grid of album cards (or
// the empty view) scrolling as one list, and the selection toolbar
// floating above them. Every decision is the `Recent` view model's.
Item {
    id: tab
    property int zoom: 0
    readonly property real padding: 10
    readonly property int columnCount: Recent.columns(tab.width, tab.zoom)

    Component.onCompleted: Recent.attach()
    Component.onDestruction: Recent.detach()

    BusyIndicator {
        objectName: "recentLoading"
        anchors.centerIn: parent
        visible: !Recent.loaded
        running: !Recent.loaded
    }

    GridView {
        id: grid
        objectName: "recentGrid"
        anchors.fill: parent
        anchors.leftMargin: tab.padding
        anchors.rightMargin: tab.padding
        visible: Recent.loaded
        clip: true
        model: Recent.cards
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
            selectionMode: Recent.selectionMode
        }
        ScrollBar.vertical: ScrollBar {}
    }

    Column {
        objectName: "recentEmpty"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 56 + (tab.height - 56 - height) / 2
        visible: Recent.loaded && Recent.visibleCount === 0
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
        visible: Recent.loaded && opacity > 0
        selectionMode: Recent.selectionMode
        selectedCount: Recent.selectedCount
        visibleCount: Recent.visibleCount
        allSelectedPinned: Recent.allSelectedPinned
        onCancel: Recent.cancelSelection()
        onOpenInShow: Recent.openSelected()
        onTogglePin: Recent.pinSelected()
        onSelectAll: Recent.selectAll()
        onInvert: Recent.invertSelection()
        onDeleteSelected: Recent.deleteSelected()
    }
}
