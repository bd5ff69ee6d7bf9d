import QtQuick
import QtQuick.Controls.Material
import Vistafold

// A filled button: mixed-case label, 16 of padding on every side, primary
// with onPrimary unless told other colours.
Button {
    id: control
    property color fillColor: Theme.primary
    property color labelColor: Theme.onPrimary

    padding: Theme.buttonPadding
    font.capitalization: Font.MixedCase
    Material.background: control.fillColor
    Material.foreground: control.labelColor
    Material.elevation: 0

    contentItem: PlainLabel {
        text: control.text
        font: control.font
        color: control.enabled ? control.labelColor : Theme.disabledText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
