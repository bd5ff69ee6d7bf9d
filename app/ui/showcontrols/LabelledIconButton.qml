import QtQuick
import QtQuick.Controls.Material
import Vistafold

// An icon button over a photo whose label is its tooltip: white, 38 % white
// when disabled; selected, in the overlay accent on a faint white circle.
// It never takes the keyboard focus: the show's keys stay the show's.
AppToolButton {
    id: control
    property string label
    property string iconName
    property bool selected: false

    focusPolicy: Qt.NoFocus
    implicitWidth: 48
    implicitHeight: 48
    ToolTip.visible: control.hovered && control.label.length > 0
    ToolTip.text: control.label
    Accessible.name: control.label

    background: Item {
        implicitWidth: 48
        implicitHeight: 48
        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 40
            radius: 20
            visible: control.selected
            color: Qt.rgba(1, 1, 1, 0.12)
        }
        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 40
            radius: 20
            color: "white"
            opacity: control.pressed ? 0.12 : (control.hovered ? 0.08 : 0)
        }
    }

    contentItem: AppIcon {
        name: control.iconName
        color: !control.enabled ? Qt.rgba(1, 1, 1, 0.38) : (control.selected ? Theme.overlayAccent : "white")
    }
}
