import QtQuick
import QtQuick.Controls.Material
import Vistafold

// How many photos an album holds and how often it was shown, on a pill.
Rectangle {
    id: badge
    property int itemCount
    property int useCount

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    color: Qt.rgba(Theme.surfaceContainerLowest.r, Theme.surfaceContainerLowest.g, Theme.surfaceContainerLowest.b, Theme.dark ? 0.5 : 0.72)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10

        Row {
            spacing: 3
            HoverHandler {
                id: photoHover
            }
            ToolTip.visible: photoHover.hovered
            ToolTip.text: Tr.catalog.plural("photoCount", badge.itemCount)
            AppIcon {
                name: "photo"
                size: 17
                color: Theme.onSurfaceVariant
            }
            Text {
                objectName: "itemCount"
                text: badge.itemCount
                color: Theme.onSurfaceVariant
                font: Theme.labelLarge
            }
        }
        Row {
            spacing: 3
            HoverHandler {
                id: useHover
            }
            ToolTip.visible: useHover.hovered
            ToolTip.text: Tr.catalog.plural("usedTimes", badge.useCount)
            AppIcon {
                name: "replay"
                size: 17
                color: Theme.onSurfaceVariant
            }
            Text {
                objectName: "useCount"
                text: badge.useCount
                color: Theme.onSurfaceVariant
                font: Theme.labelLarge
            }
        }
    }
}
