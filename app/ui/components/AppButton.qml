import QtQuick
import QtQuick.Controls.Material
import Vistafold

// A filled button: mixed-case label, 16 of padding on every side, primary
// with onPrimary unless told other colours, fully rounded, with the
// hover and press layers of its label colour.
Button {
    id: control
    property color fillColor: Theme.primary
    property color labelColor: Theme.onPrimary

    padding: Theme.buttonPadding
    font.capitalization: Font.MixedCase

    contentItem: PlainLabel {
        text: control.text
        font: control.font
        color: control.enabled ? control.labelColor : Theme.disabledText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: height / 2
        color: control.enabled ? control.fillColor : Theme.disabledActionBackground

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.labelColor
            opacity: control.pressed ? 0.12 : control.hovered || control.visualFocus ? 0.08 : 0
        }
    }
}
