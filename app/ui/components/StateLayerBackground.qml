import QtQuick
import QtQuick.Templates as T
import Vistafold

// The background of a list row, a tab or a menu entry: the Material 3
// state layer alone, the content colour at 8 % while hovered or focused
// by keyboard and 12 % while pressed, with no ripple. The style's ripple
// fades through an animator that writes to the scene graph directly; when
// its control is hidden or moved under it mid-fade (a dialog closing, a
// tab changing the page) the software renderer keeps drawing its disc,
// unclipped at the window's corner, until the whole window repaints.
Rectangle {
    id: layer
    required property T.AbstractButton control
    property color layerColor: Theme.onSurface
    property color baseColor: "transparent"
    property real layerRadius: 0
    // A menu entry reached by the keyboard.
    property bool highlighted: false

    implicitHeight: 48
    color: layer.baseColor
    radius: layer.layerRadius

    Rectangle {
        anchors.fill: parent
        radius: layer.radius
        color: layer.layerColor
        opacity: !layer.control.enabled ? 0 : layer.control.down ? 0.12 : layer.control.hovered || layer.control.visualFocus || layer.highlighted ? 0.08 : 0
    }
}
