import QtQuick
import QtQuick.Controls.Material
import Vistafold

// A text button: mixed-case label in the primary colour, 16 of padding on
// every side, fully rounded hover and press layers of its label colour.
Button {
    id: control
    property color labelColor: Theme.primary

    flat: true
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
        color: control.labelColor
        opacity: control.pressed ? 0.12 : control.hovered || control.visualFocus ? 0.08 : 0
    }
}
