import QtQuick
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
    ToolTip.visible: control.hovered && control.label.length > 0
    ToolTip.text: control.label
    Accessible.name: control.label

    // Drawn here: Qt 6.4's Material round button leaves its background
    // to the style's flat default under the software renderer.
    background: Rectangle {
        implicitWidth: 56
        implicitHeight: 56
        radius: width / 2
        color: Theme.floatingButton
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onFloatingButton
            opacity: control.pressed ? 0.12 : (control.hovered ? 0.08 : 0)
        }
    }

    contentItem: AppIcon {
        name: control.iconName
        color: Theme.onFloatingButton
    }

    background: RoundedButtonBackground {
        control: control
        color: Theme.floatingButton
        layerColor: Theme.onFloatingButton
    }
}
