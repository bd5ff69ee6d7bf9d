import QtQuick
import Vistafold

// The card of one device: its icon, a title and an info area beside it.
// A tappable card is raised with a thin primary border and reacts to the
// pointer over its whole surface; otherwise it is flat. An optional large
// watermark icon shows faintly behind the content, cut off by the card.
Item {
    id: card
    property string iconName
    property color iconColor: Theme.onSurface
    property color color: Theme.surfaceContainer
    property bool tappable: false
    property string watermarkIcon: ""
    // The title and the info, laid out by the card; give them textWidth.
    property alias titleItems: titleSlot.data
    property alias infoItems: infoSlot.data
    readonly property real textWidth: card.width - 26 - 50

    signal tapped

    readonly property real radius: 16

    implicitHeight: Math.max(10 + 40, 10 + titleSlot.height + Math.max(60, infoSlot.height))
    activeFocusOnTab: card.tappable
    Accessible.role: card.tappable ? Accessible.Button : Accessible.NoRole
    Keys.onPressed: event => {
        const tap = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space;
        if (card.tappable && tap && !event.isAutoRepeat) {
            event.accepted = true;
            card.tapped();
        }
    }

    ElevationShadow {
        width: card.width
        height: card.height
        elevation: card.tappable ? 8 : 0
        radius: card.radius
    }

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: card.radius
        color: card.color
        clip: true
        border.width: card.tappable ? 1 : 0
        border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, Theme.dark ? 0.22 : 0.14)

        AppIcon {
            visible: card.watermarkIcon.length > 0
            name: card.watermarkIcon
            size: 200
            width: 200
            height: 200
            color: Theme.primary
            opacity: Theme.dark ? 0.08 : 0.045
            y: -5
            x: Theme.rightToLeft ? -5 : surface.width - 200 + 5
        }

        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: Theme.primary
            opacity: area.pressed ? 0.07 : (area.containsMouse || card.activeFocus ? 0.04 : 0)
        }
    }
    FocusRing {
        shown: card.activeFocus
        ringRadius: card.radius
    }

    Row {
        id: content
        x: Theme.rightToLeft ? 10 : 16
        width: card.width - 26
        layoutDirection: Theme.rightToLeft ? Qt.RightToLeft : Qt.LeftToRight
        spacing: 10

        AppIcon {
            y: 10
            name: card.iconName
            size: 40
            width: 40
            height: 40
            color: card.iconColor
        }
        Column {
            width: content.width - 50
            Item {
                width: 1
                height: 10
            }
            Item {
                id: titleSlot
                width: parent.width
                height: titleSlot.childrenRect.height
            }
            Item {
                width: parent.width
                height: Math.max(60, infoSlot.height)
                Item {
                    id: infoSlot
                    width: parent.width
                    height: infoSlot.childrenRect.height
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        enabled: card.tappable
        hoverEnabled: card.tappable
        cursorShape: card.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: card.tapped()
    }
}
