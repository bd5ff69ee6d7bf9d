import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The previous or next button of a running show: a 40 track icon in a hit
// area of at least 96 × 96. Over a photo it is white, 38 % white when
// disabled; on a page it takes the theme's colours.
AppToolButton {
    id: control
    property bool forward: true
    property bool overPhoto: true
    property string label

    implicitWidth: 96
    implicitHeight: 96
    ToolTip.visible: control.hovered && control.label.length > 0
    ToolTip.text: control.label
    Accessible.name: control.label

    background: Rectangle {
        implicitWidth: 96
        implicitHeight: 96
        radius: width / 2
        color: control.overPhoto ? "white" : Theme.onSurface
        opacity: control.pressed ? 0.12 : (control.hovered ? 0.08 : 0)
    }

    contentItem: AppIcon {
        name: control.forward ? Icons.nextSlide : Icons.previousSlide
        size: 40
        color: control.overPhoto ? (control.enabled ? "white" : Qt.rgba(1, 1, 1, 0.38)) : (control.enabled ? Theme.onSurface : Theme.disabledText)
    }
}
