import QtQuick
import Vistafold

// The pin icon; struck through, the unpin icon.
AppIcon {
    id: pin
    property bool struck: false

    name: "push_pin"

    Rectangle {
        visible: pin.struck
        anchors.centerIn: parent
        width: pin.size * 1.1
        height: Math.max(2, pin.size / 12)
        radius: height / 2
        rotation: 45
        color: pin.color
    }
}
