import QtQuick
import QtQuick.Controls.Material
import Vistafold

// A Material 3 switch drawn with plain items (the style's own handle is a
// layer effect that the software renderer leaves out): a 52 × 32 track,
// primary when on, outlined when off, and its round handle, which sits at
// the trailing end when on (the left in a mirrored layout).
Switch {
    id: control

    indicator: Rectangle {
        implicitWidth: 52
        implicitHeight: 32
        x: control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 16
        color: control.checked ? Theme.primary : Theme.surfaceContainerHighest
        border.width: control.checked ? 0 : 2
        border.color: Theme.outline
        opacity: control.enabled ? 1 : 0.38

        FocusRing {
            control: control
        }

        Rectangle {
            readonly property real size: control.checked || control.pressed ? 24 : 16
            width: size
            height: size
            radius: size / 2
            anchors.verticalCenter: parent.verticalCenter
            objectName: "switchThumb"
            readonly property bool atRight: control.checked !== control.mirrored
            readonly property real inset: control.checked ? 4 : 8 - (size - 16) / 2
            x: atRight ? parent.width - width - inset : inset
            color: control.checked ? Theme.onPrimary : Theme.outline
            Behavior on x {
                NumberAnimation {
                    duration: 120
                }
            }
        }
    }
}
