import QtQuick
import QtQuick.Controls.Material
import Vistafold

// A tool button (an icon, or an icon and a short label) with the plain
// state layer and focus ring of IconButtonBackground instead of the
// style's ripple.
ToolButton {
    id: control
    background: IconButtonBackground {
        control: control
    }
}
