import QtQuick
import QtQuick.Templates as T
import Vistafold

// The fully rounded background of the application's buttons, with the
// Material 3 state layer: the layer colour at 8 % while hovered or focused,
// 12 % while pressed.
Rectangle {
    id: background
    required property T.AbstractButton control
    property color layerColor

    radius: Math.min(width, height) / 2

    Rectangle {
        anchors.fill: parent
        radius: background.radius
        color: background.layerColor
        opacity: background.control.pressed ? 0.12 : background.control.hovered || background.control.visualFocus ? 0.08 : 0
    }
    FocusRing {
        control: background.control
        ringRadius: background.radius
    }
}
