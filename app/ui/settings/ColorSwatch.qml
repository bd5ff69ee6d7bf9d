import QtQuick
import Vistafold

// One palette swatch, 40 × 40, checked when it is the shown colour.
Rectangle {
    id: swatch
    required property int index
    required property color modelData
    required property int selectedIndex
    signal picked(color value)

    objectName: "swatch" + swatch.index
    width: 40
    height: 40
    radius: 6
    color: swatch.modelData

    AppIcon {
        anchors.centerIn: parent
        visible: swatch.index === swatch.selectedIndex
        name: "check"
        color: swatch.modelData.hslLightness > 0.6 ? "black" : "white"
    }
    TapHandler {
        onTapped: swatch.picked(swatch.modelData)
    }
}
