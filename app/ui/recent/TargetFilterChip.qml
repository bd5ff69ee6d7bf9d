import QtQuick
import QtQuick.Controls.Material
import Vistafold

// One chip of the recent tab's filter row: a device's type icon (none on
// the all chip) and its name; the chosen one filled in inverse primary.
AbstractButton {
    id: chip
    property string label
    property string iconName
    property bool chosen: false

    leftPadding: chip.iconName.length > 0 ? 8 : 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    Accessible.name: chip.label
    background: Rectangle {
        implicitHeight: 32
        radius: 8
        color: chip.chosen ? Theme.inversePrimary : Theme.surfaceContainerLow
        border.width: chip.chosen ? 0 : 1
        border.color: Theme.outlineVariant
    }
    contentItem: Row {
        spacing: 4
        AppIcon {
            visible: chip.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: chip.iconName
            size: 20
            color: Theme.onSurfaceVariant
        }
        PlainLabel {
            objectName: "chipLabel"
            anchors.verticalCenter: parent.verticalCenter
            // A device's name is cut short rather than widening the chip.
            width: Math.min(implicitWidth, 200)
            text: chip.label
            color: Theme.onSurface
            font: Theme.labelLarge
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
