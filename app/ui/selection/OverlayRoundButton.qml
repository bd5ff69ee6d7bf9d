import QtQuick
import QtQuick.Controls.Material
import Vistafold

// A round icon button over a photo: a white icon on black at 54 %, faint
// (24 % on 26 %) while disabled.
RoundButton {
    id: button
    property string iconName

    implicitWidth: 56
    implicitHeight: 56
    padding: 10
    contentItem: AppIcon {
        name: button.iconName
        size: 36
        color: "white"
        opacity: button.enabled ? 1 : 0.24
    }
    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(0, 0, 0, button.enabled ? 0.54 : 0.26)
    }
}
