import QtQuick.Controls.Material
import Vistafold

// A round floating action button: primary with onPrimary content in the
// light theme, primaryContainer with onPrimaryContainer in the dark one. Its
// label is its tooltip.
RoundButton {
    id: control
    property string iconName
    property string label

    implicitWidth: 56
    implicitHeight: 56
    Material.background: Theme.floatingButton
    Material.elevation: 3
    ToolTip.visible: control.hovered && control.label.length > 0
    ToolTip.text: control.label

    contentItem: AppIcon {
        name: control.iconName
        color: Theme.onFloatingButton
    }
}
