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
    property color disabledFillColor: Theme.disabledActionBackground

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

    background: RoundedButtonBackground {
        control: control
        implicitWidth: 64
        implicitHeight: 40
        color: control.enabled ? control.fillColor : control.disabledFillColor
        layerColor: control.labelColor
    }
}
