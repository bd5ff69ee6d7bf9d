import QtQuick
import Vistafold

// One welcome slide: a card on the elevated surface with a primary border,
// the icon in a secondary-container box, the title and the body.
Item {
    id: slide
    required property string iconName
    required property string title
    required property string body

    Rectangle {
        id: card
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.topMargin: 12
        anchors.bottomMargin: 36
        radius: 28
        color: Theme.elevatedSurface
        border.width: 1
        border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.25)

        Column {
            anchors.fill: parent
            anchors.margins: 24
            anchors.bottomMargin: 20
            spacing: 0

            Rectangle {
                x: Theme.rightToLeft ? parent.width - width : 0
                width: 56
                height: 56
                radius: 20
                color: Theme.secondaryContainer
                AppIcon {
                    anchors.centerIn: parent
                    name: slide.iconName
                    size: 28
                    color: Theme.onSecondaryContainer
                }
            }

            Item {
                width: 1
                height: Math.max(16, parent.height - 56 - titleText.height - 12 - bodyText.height)
            }

            Text {
                id: titleText
                width: parent.width
                text: slide.title
                wrapMode: Text.Wrap
                color: Theme.onSurface
                font.pixelSize: Theme.headlineSmall.pixelSize
                font.weight: Font.Bold
            }

            Item {
                width: 1
                height: 12
            }

            Text {
                id: bodyText
                width: parent.width
                text: slide.body
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font: Theme.bodyLarge
                lineHeightMode: Text.FixedHeight
                lineHeight: Theme.descriptionLinePixels
            }
        }
    }

    // The card's shadow below it, softened by two layers.
    Rectangle {
        z: -1
        x: card.x + 4
        y: card.y + 10
        width: card.width - 8
        height: card.height
        radius: card.radius
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.12 : 0.05)
    }
    Rectangle {
        z: -1
        x: card.x + 8
        y: card.y + 14
        width: card.width - 16
        height: card.height
        radius: card.radius
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.08 : 0.04)
    }
}
