import QtQuick
import QtQuick.Controls.Material
import Vistafold

// One photo of the grid: a raised card filled with the thumbnail, the
// highlight while a dragged photo hovers over it, and the remove badge.
Item {
    id: tile
    property string itemKey
    property bool highlighted: false
    property bool desktop: true

    signal tapped
    signal removeRequested

    ThumbnailShadow {
        anchors.fill: card
        strength: Theme.dark ? 0.54 : 0.2
        blur: 6
        offsetY: 3
        radius: 16
    }

    Rectangle {
        id: card
        anchors.fill: parent
        anchors.margins: 6
        radius: 16
        color: Theme.elevatedSurface
        clip: true

        GalleryThumbnail {
            anchors.fill: parent
            anchors.margins: 1
            itemKey: tile.itemKey
            heroTag: "show-selection:" + tile.itemKey
            thumbnailSize: 256
            radius: card.radius - 1
            fit: Image.PreserveAspectCrop
        }
        Rectangle {
            anchors.fill: parent
            visible: tile.highlighted
            color: Theme.primaryContainer
            opacity: 0.5
        }
        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, Theme.dark ? 0.22 : 0.14)
        }
        Rectangle {
            // The ink of a tap, above the photo and the highlight.
            anchors.fill: parent
            color: Theme.onSurface
            opacity: tap.pressed ? 0.12 : (tap.containsMouse ? 0.06 : 0)
        }
        MouseArea {
            id: tap
            anchors.fill: parent
            hoverEnabled: true
            onClicked: tile.tapped()
        }
    }

    Rectangle {
        objectName: "removeBadge"
        width: 24
        height: 24
        radius: 12
        anchors.top: card.top
        anchors.right: card.right
        anchors.margins: 4
        color: Theme.secondary
        AppIcon {
            anchors.centerIn: parent
            name: "close"
            size: 18
            color: Theme.onSecondary
        }
        MouseArea {
            id: badge
            anchors.centerIn: parent
            width: tile.desktop ? 24 : 48
            height: tile.desktop ? 24 : 48
            hoverEnabled: true
            onClicked: tile.removeRequested()
        }
        ToolTip.visible: badge.containsMouse
        ToolTip.text: Tr.catalog.text("delete")
    }
}
