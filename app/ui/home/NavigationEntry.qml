import QtQuick
import QtQuick.Controls.Material
import Vistafold

// One entry of the drawer and the side panel: its icon and label on a
// rounded indicator while selected.
ItemDelegate {
    id: entry
    property string iconName
    // The icon while selected (the same icon when it has no other).
    property string selectedIconName: entry.iconName
    property string label
    property bool selected: false
    property color contentColor: entry.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant

    implicitHeight: 56
    leftPadding: 16
    rightPadding: 24
    highlighted: false
    focusPolicy: Qt.StrongFocus
    Accessible.name: entry.label

    background: Rectangle {
        x: 12
        width: entry.width - 24
        height: entry.height
        radius: height / 2
        color: entry.selected ? Theme.secondaryContainer : (entry.hovered || entry.visualFocus ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08) : "transparent")
        FocusRing {
            control: entry
        }
    }

    contentItem: Row {
        spacing: 12
        leftPadding: 12
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: entry.selected ? entry.selectedIconName : entry.iconName
            color: entry.contentColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.label
            color: entry.contentColor
            font: Theme.labelLarge
            elide: Text.ElideRight
        }
    }
}
