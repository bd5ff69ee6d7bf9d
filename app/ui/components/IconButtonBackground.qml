import QtQuick
import QtQuick.Templates as T
import Vistafold

// The background of an icon button in place of the style's ripple: a
// round state layer of the content colour, 8 % while hovered, 12 % while
// focused by keyboard or pressed, and the focus ring. The style's ripple
// animates nodes of the scene graph behind its item, which the software
// renderer draws at the window's corner once the item moves or hides
// mid-animation; a plain layer follows its control.
Item {
    id: layer
    required property T.AbstractButton control
    property color layerColor: Theme.onSurface
    // The round layer's side; a button wider than tall gets a pill of its
    // whole box instead.
    property real size: 40
    readonly property bool wide: layer.control.width > layer.control.height + 8

    implicitWidth: 48
    implicitHeight: 48

    Rectangle {
        id: disc
        anchors.centerIn: parent
        width: layer.wide ? layer.width : Math.min(layer.width, layer.size)
        height: layer.wide ? layer.height : Math.min(layer.height, layer.size)
        radius: Math.min(width, height) / 2
        color: layer.layerColor
        opacity: !layer.control.enabled ? 0 : layer.control.down || layer.control.visualFocus ? 0.12 : layer.control.hovered ? 0.08 : 0
    }
    // Beside the layer, not in it: at full strength.
    FocusRing {
        anchors.fill: disc
        control: layer.control
    }
}
