import QtQuick
import QtQuick.Controls.Material
import Vistafold

// One destination of the bottom bar: the icon on a pill while selected,
// the label below.
ItemDelegate {
    id: item
    property string iconName
    // The icon while selected (the same icon when it has no other).
    property string selectedIconName: item.iconName
    property string label
    property bool selected: false

    Accessible.name: item.label
    background: null
    focusPolicy: Qt.StrongFocus

    contentItem: Column {
        spacing: 4
        topPadding: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 32
            radius: 16
            color: item.selected ? Theme.secondaryContainer : (item.hovered || item.visualFocus ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08) : "transparent")
            FocusRing {
                control: item
            }
            AppIcon {
                anchors.centerIn: parent
                name: item.selected ? item.selectedIconName : item.iconName
                color: item.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: item.label
            color: item.selected ? Theme.onSurface : Theme.onSurfaceVariant
            font: Theme.labelLarge
        }
    }
}
