import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The panel's title row: the expand icon, the photo count and, while
// expanded, the button that switches between the list and the grid. A tap
// anywhere on it expands or collapses the panel.
Item {
    id: header
    property string title
    property bool expanded: false
    property bool gridView: false

    signal toggleExpanded
    signal toggleLayout

    implicitHeight: row.implicitHeight + 8

    MouseArea {
        anchors.fill: parent
        onClicked: header.toggleExpanded()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 4
        spacing: 0

        Item {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            AppIcon {
                anchors.centerIn: parent
                name: header.expanded ? "expand_less" : "expand_more"
                size: 24
                color: Theme.onSurfaceVariant
            }
            HoverHandler {
                id: expandHover
            }
            ToolTip.visible: expandHover.hovered
            ToolTip.text: header.expanded ? Tr.catalog.text("showLess") : Tr.catalog.text("showMore")
        }

        Label {
            objectName: "selectionTitle"
            Layout.fillWidth: true
            text: header.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font: Theme.bodyLarge
            color: Theme.onSurface
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Item {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            AppToolButton {
                objectName: "layoutButton"
                anchors.fill: parent
                opacity: header.expanded ? 1 : 0
                enabled: header.expanded
                visible: opacity > 0
                Behavior on opacity {
                    NumberAnimation {
                        duration: 350
                    }
                }
                contentItem: AppIcon {
                    name: header.gridView ? "view_list" : "grid_view"
                    color: Theme.onSurfaceVariant
                }
                ToolTip.visible: hovered
                ToolTip.text: header.gridView ? Tr.catalog.text("listView") : Tr.catalog.text("gridView")
                onClicked: header.toggleLayout()
            }
        }
    }
}
