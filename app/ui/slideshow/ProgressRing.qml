import QtQuick
import Vistafold

// A progress ring: `value` 0..1, or an endless turning ring when the value
// is below 0.
Item {
    id: ring
    property real value: -1
    property color color: "white"
    property real strokeWidth: 5
    readonly property bool endless: ring.value < 0

    CountdownRing {
        id: arc
        anchors.fill: parent
        color: ring.color
        strokeWidth: ring.strokeWidth
        value: ring.endless ? 0.25 : ring.value

        RotationAnimator on rotation {
            running: ring.endless && ring.visible
            from: 0
            to: 360
            duration: 1200
            loops: Animation.Infinite
        }
    }
}
