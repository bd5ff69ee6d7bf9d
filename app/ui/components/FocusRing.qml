import QtQuick
import QtQuick.Templates as T
import Vistafold

// The ring around a control that the keyboard focused: 2 wide in the
// primary colour, just outside the control's shape. Put it in the
// control's background (or any item filling the control).
Rectangle {
    id: ring
    // The control whose keyboard focus it shows, or null to drive `shown`.
    property T.Control control: null
    property bool shown: ring.control ? ring.control.visualFocus : false
    property real ringRadius: Math.min(ring.width, ring.height) / 2

    anchors.fill: parent
    anchors.margins: -3
    radius: ring.ringRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.primary
    visible: ring.shown
}
