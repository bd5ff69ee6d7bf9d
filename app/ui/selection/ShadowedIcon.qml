import QtQuick
import Vistafold

// A white icon with a soft black shadow, legible over any photo.
Item {
    id: icon
    property string name

    implicitWidth: 24
    implicitHeight: 24

    AppIcon {
        x: 0
        y: 1
        name: icon.name
        color: "black"
        opacity: 0.5
    }
    AppIcon {
        name: icon.name
        color: "white"
    }
}
