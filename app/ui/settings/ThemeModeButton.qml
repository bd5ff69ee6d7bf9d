import QtQuick
import QtQuick.Controls.Material
import Vistafold

// One toggle of the theme row.
AppToolButton {
    id: button
    required property var modelData
    required property string selectedMode
    readonly property bool selected: button.modelData.mode === button.selectedMode
    signal picked(string mode)

    objectName: "theme_" + button.modelData.mode
    checkable: false
    ToolTip.visible: hovered
    ToolTip.text: Tr.catalog.text(button.modelData.key)
    Accessible.name: ToolTip.text
    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: 20
        color: button.selected ? Theme.secondaryContainer : "transparent"
    }
    contentItem: AppIcon {
        name: button.modelData.icon
        color: button.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
    }
    onClicked: button.picked(button.modelData.mode)
}
