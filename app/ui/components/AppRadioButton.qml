import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Vistafold

// A radio button with the plain state layer and focus ring of
// IndicatorLayer instead of the style's ripple.
RadioButton {
    id: control
    indicator: RadioIndicator {
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding) : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        control: control

        IndicatorLayer {
            control: control
        }
    }
}
