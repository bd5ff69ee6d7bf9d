import QtQuick
import QtQuick.Controls.Material
import Vistafold

// One recent album: its mosaic, title and subtitle, the menu or the
// selection mark, the pin, the counts, the chip of unavailable photos and,
// while it opens, a dimming layer. Every tap goes to the recent tab.
Item {
    id: card
    required property string albumId
    required property string title
    required property string subtitle
    required property bool pinned
    required property bool selected
    required property bool opening
    required property int itemCount
    required property int useCount
    required property int unavailableCount
    required property bool mosaicPending
    required property var mosaicKeys
    property bool selectionMode: false

    function tinted(color, alpha) {
        return Qt.rgba(color.r, color.g, color.b, alpha);
    }

    Rectangle {
        id: frame
        objectName: "albumCardFrame"
        anchors.fill: parent
        anchors.margins: 6
        radius: 16
        color: card.selected ? card.tinted(Theme.primary, Theme.dark ? 0.24 : 0.16) : card.pinned ? Theme.primaryContainer : Theme.elevatedSurface
        border.width: card.selected ? 2 : 1
        border.color: card.selected ? card.tinted(Theme.primary, Theme.dark ? 0.82 : 0.68) : card.tinted(Theme.primary, Theme.dark ? 0.22 : 0.14)
        clip: true

        MouseArea {
            objectName: "albumCardArea"
            anchors.fill: parent
            enabled: !card.opening
            onClicked: RecentTabViewModel.tapCard(card.albumId)
            onPressAndHold: RecentTabViewModel.longPressCard(card.albumId)
        }

        Item {
            id: picture
            objectName: "albumPicture"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: titleLabel.top
            anchors.margins: frame.border.width
            anchors.bottomMargin: 6

            AlbumMosaic {
                objectName: "albumMosaic"
                anchors.fill: parent
                radius: frame.radius - frame.border.width
                pending: card.mosaicPending
                keys: card.mosaicKeys
            }

            CardIconButton {
                objectName: card.selectionMode ? "selectionMark" : "albumMenuButton"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 2
                iconName: card.selectionMode ? (card.selected ? "check_circle" : "radio_button_unchecked") : "more_vert"
                iconColor: card.selectionMode && card.selected ? Theme.primary : Theme.onSurfaceVariant
                tip: card.selectionMode ? "" : Tr.catalog.text("menu")
                enabled: !card.opening
                onClicked: {
                    if (card.selectionMode)
                        RecentTabViewModel.tapCard(card.albumId);
                    else
                        albumMenu.open();
                }

                Menu {
                    id: albumMenu
                    objectName: "albumMenu"
                    y: parent.height
                    background: Rectangle {
                        implicitWidth: 200
                        radius: 8
                        color: Theme.surfaceContainer
                    }
                    AlbumMenuItem {
                        objectName: "pinItem"
                        iconName: "push_pin"
                        struck: card.pinned
                        text: card.pinned ? Tr.catalog.text("unpin") : Tr.catalog.text("pin")
                        onTriggered: RecentTabViewModel.togglePin(card.albumId)
                    }
                    AlbumMenuItem {
                        objectName: "renameItem"
                        iconName: "edit"
                        text: Tr.catalog.text("rename")
                        onTriggered: RecentTabViewModel.renameCard(card.albumId)
                    }
                    MenuSeparator {
                        leftPadding: 12
                        rightPadding: 12
                        contentItem: Rectangle {
                            implicitHeight: 1
                            color: Theme.outlineVariant
                        }
                    }
                    AlbumMenuItem {
                        objectName: "deleteItem"
                        iconName: "delete"
                        itemColor: Theme.error
                        text: Tr.catalog.text("delete")
                        onTriggered: RecentTabViewModel.deleteCard(card.albumId)
                    }
                }
            }

            CardIconButton {
                objectName: "pinButton"
                visible: card.pinned
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.margins: 2
                iconName: "push_pin"
                iconColor: Theme.primary
                tip: Tr.catalog.text("unpin")
                enabled: !card.opening
                onClicked: RecentTabViewModel.togglePin(card.albumId)
            }

            AlbumCountBadge {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 6
                itemCount: card.itemCount
                useCount: card.useCount
            }

            AbstractButton {
                objectName: "unavailableChip"
                visible: card.unavailableCount > 0
                enabled: !card.opening
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.margins: 6
                leftPadding: 6
                rightPadding: 8
                topPadding: 3
                bottomPadding: 3
                ToolTip.visible: hovered
                ToolTip.text: Tr.catalog.text("removeUnavailablePhotos")
                Accessible.name: Tr.catalog.text("removeUnavailablePhotos")
                background: Rectangle {
                    radius: 8
                    color: Theme.errorContainer
                }
                contentItem: Row {
                    spacing: 4
                    AppIcon {
                        name: "error"
                        size: 18
                        color: Theme.onErrorContainer
                    }
                    Text {
                        objectName: "unavailableCount"
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.unavailableCount
                        color: Theme.onErrorContainer
                        font: Theme.labelLarge
                    }
                }
                onClicked: RecentTabViewModel.removeUnavailable(card.albumId)
            }

            Rectangle {
                objectName: "openingLayer"
                anchors.fill: parent
                visible: card.opening
                color: Qt.rgba(0, 0, 0, 0.38)

                MouseArea {
                    anchors.fill: parent
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    running: card.opening
                }
            }
        }

        PlainLabel {
            id: titleLabel
            objectName: "albumTitle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: subtitleLabel.top
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.bottomMargin: 3
            text: card.title
            color: Theme.onSurface
            font: Theme.titleMedium
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PlainLabel {
            id: subtitleLabel
            objectName: "albumSubtitle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.bottomMargin: 10
            text: card.subtitle
            color: Theme.onSurfaceVariant
            font: Theme.bodySmall
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
