import QtQuick
import QtQuick.Templates as T
import Vistafold

// The state layer of a check box's or radio button's indicator in place
// of the style's ripple (see IconButtonBackground): a 40 disc centred on
// the indicator, primary while checked, with the focus ring.
Rectangle {
    id: layer
    required property T.AbstractButton control

    anchors.centerIn: parent
    z: -1
    width: 40
    height: 40
    radius: 20
    color: "transparent"

    Rectangle {
        anchors.fill: parent
        radius: layer.radius
        color: layer.control.checked ? Theme.primary : Theme.onSurface
        opacity: !layer.control.enabled ? 0 : layer.control.down || layer.control.visualFocus ? 0.12 : layer.control.hovered ? 0.08 : 0
    }
    FocusRing {
        control: layer.control
    }
}
