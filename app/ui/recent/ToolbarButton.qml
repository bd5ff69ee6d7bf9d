import QtQuick
import QtQuick.Controls.Material
import Vistafold

// An icon button of the selection toolbar, with its tooltip.
AppToolButton {
    id: button
    property string iconName
    property color iconColor
    property bool struck: false
    property string tip

    width: 48
    height: 48
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    ToolTip.visible: hovered
    ToolTip.text: button.tip
    Accessible.name: button.tip
    contentItem: PinIcon {
        name: button.iconName
        struck: button.struck
        color: button.iconColor
    }
}
