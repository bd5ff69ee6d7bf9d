import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The round icon buttons of an album card: the icon on a translucent
// disc of the lowest surface colour.
AppToolButton {
    id: button
    property string iconName
    property color iconColor: Theme.onSurfaceVariant
    property bool struck: false
    property string tip

    width: 36
    height: 36
    padding: 0
    ToolTip.visible: hovered && button.tip.length > 0
    ToolTip.text: button.tip
    Accessible.name: button.tip
    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(Theme.surfaceContainerLowest.r, Theme.surfaceContainerLowest.g, Theme.surfaceContainerLowest.b, Theme.dark ? 0.5 : 0.72)
    }
    contentItem: PinIcon {
        name: button.iconName
        struck: button.struck
        size: 20
        color: button.iconColor
    }
}
