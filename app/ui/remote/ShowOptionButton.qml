import QtQuick
import QtQuick.Controls.Material
import Vistafold

// One option of a show on a page: an icon button with its label as the
// tooltip, filled tonal while selected.
AppToolButton {
    id: control
    property string label
    property string iconName
    property bool selected: false

    implicitWidth: 48
    implicitHeight: 48
    ToolTip.visible: control.hovered && control.label.length > 0
    ToolTip.text: control.label
    Accessible.name: control.label

    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: 20
        color: !control.selected ? "transparent" : (control.enabled ? Theme.secondaryContainer : Theme.disabledActionBackground)
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: control.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
            opacity: control.pressed ? 0.12 : (control.hovered ? 0.08 : 0)
        }
    }

    contentItem: AppIcon {
        name: control.iconName
        color: !control.enabled ? Theme.disabledText : (control.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant)
    }
}
