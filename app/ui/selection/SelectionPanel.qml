import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The working selection at the top of the show tab:
// `SelectionPanel { width: <column width> }`, with its own height. A card
// with the count, the strip (collapsed) or the list or grid (expanded) and
// the add and clear buttons; empty, one tappable "Add" over the card.
Item {
    id: panel
    readonly property bool empty: SelectionPanelModel.count === 0
    readonly property real contentWidth: card.width

    implicitHeight: card.height + 8 + 12

    Binding {
        target: SelectionPanelModel
        property: "contentWidth"
        value: panel.contentWidth
    }

    // The card's shadow, made while the card holds photos.
    Loader {
        id: cardShadow
        anchors.fill: card
        active: !panel.empty
        sourceComponent: ThumbnailShadow {
            strength: Theme.dark ? 0.54 : 0.12
            blur: 8
            offsetY: 3
        }
    }
    Binding {
        target: cardShadow.item
        property: "radius"
        value: card.radius
    }

    Rectangle {
        id: card
        objectName: "selectionCard"
        x: 16
        y: 8
        width: Math.max(0, panel.width - 32)
        height: column.implicitHeight
        radius: 16
        color: panel.empty ? Theme.tinted(Theme.surface, 5) : Theme.surface
        clip: true

        Column {
            id: column
            width: card.width

            SelectionHeader {
                width: column.width
                opacity: panel.empty ? 0 : 1
                enabled: !panel.empty
                title: panel.empty ? "" : Tr.catalog.plural("photosSelectedCount", SelectionPanelModel.count)
                expanded: SelectionPanelModel.expanded && !panel.empty
                gridView: SelectionPanelModel.gridView
                onToggleExpanded: SelectionPanelModel.toggleExpanded()
                onToggleLayout: SelectionPanelModel.toggleLayout()
            }

            // The list or the grid, made while the panel is expanded or
            // folding away; their types load once the home page is on
            // screen.
            Item {
                id: body
                readonly property bool open: SelectionPanelModel.expanded && !panel.empty
                readonly property bool made: !panel.empty && (body.open || body.height > 0)
                readonly property Item content: (SelectionPanelModel.gridView ? grid.item : list.item) as Item
                width: column.width
                height: body.open && body.content ? body.content.implicitHeight : 0
                clip: true
                Behavior on height {
                    NumberAnimation {
                        duration: 350
                        easing.type: Easing.Bezier
                        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
                    }
                }
                AheadLoader {
                    id: list
                    width: body.width
                    active: body.made && !SelectionPanelModel.gridView
                    source: Qt.resolvedUrl("SelectionList.qml")
                }
                AheadLoader {
                    id: grid
                    width: body.width
                    active: body.made && SelectionPanelModel.gridView
                    source: Qt.resolvedUrl("SelectionGrid.qml")
                }
            }

            SelectionFooter {
                width: column.width
                opacity: panel.empty ? 0 : 1
                enabled: !panel.empty
                expanded: SelectionPanelModel.expanded && !panel.empty
                importing: SelectionPanelModel.importing
                hiddenCount: SelectionPanelModel.hiddenCount
                onAdd: SelectionPanelModel.add()
                onClear: SelectionPanelModel.clear()
                onShowMore: SelectionPanelModel.showMore()
                onExpand: SelectionPanelModel.toggleExpanded()
            }
        }

        MouseArea {
            objectName: "emptyAdd"
            anchors.fill: parent
            visible: panel.empty
            enabled: !SelectionPanelModel.importing
            cursorShape: Qt.PointingHandCursor
            onClicked: SelectionPanelModel.add()

            Row {
                anchors.centerIn: parent
                spacing: 4
                visible: !SelectionPanelModel.importing
                AppIcon {
                    name: "add_photo_alternate"
                    size: 28
                    color: Theme.primary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: Tr.catalog.text("add")
                    font: Theme.titleMedium
                    color: Theme.primary
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: SelectionPanelModel.importing
                running: SelectionPanelModel.importing
                width: 24
                height: 24
                padding: 0
            }
        }
    }

    // The 2-pixel border inside the card's edge.
    Rectangle {
        anchors.fill: card
        radius: card.radius
        color: "transparent"
        border.width: 2
        border.color: Qt.rgba(Theme.outlineVariant.r, Theme.outlineVariant.g, Theme.outlineVariant.b, Theme.dark ? 0.45 : 0.55)
    }

    // The preview is made when it first opens, and kept for the next time.
    KeptLoader {
        objectName: "selectionPreviewLoader"
        wanted: SelectionPreviewModel.open
        source: Qt.resolvedUrl("SelectionPreview.qml")
    }
}
