import QtQuick
import QtQuick.Controls.Material
import Vistafold

// An entry of the recent tab's menus: its icon (when it has one) centred in
// 24 × 24, the text 12 further on, 48 high.
MenuItem {
    id: entry
    background: StateLayerBackground {
        control: entry
        highlighted: entry.highlighted
    }
    property string iconName
    property bool struck: false
    property color itemColor: Theme.onSurface

    implicitHeight: 48
    contentItem: Row {
        spacing: 12
        Item {
            visible: entry.iconName.length > 0
            width: 24
            height: 24
            anchors.verticalCenter: parent.verticalCenter
            PinIcon {
                anchors.centerIn: parent
                name: entry.iconName
                struck: entry.struck
                size: 22
                color: entry.itemColor
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            color: entry.enabled ? entry.itemColor : Theme.disabledText
            font: Theme.bodyLarge
        }
    }
}
