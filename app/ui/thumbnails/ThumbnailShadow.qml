pragma ComponentBehavior: Bound
import QtQuick
import Vistafold

// A soft drop shadow under a box of this item's size, by default that of
// a thumbnail: black at 221/255 in the dark theme and 66/255 in the light
// one, 2 pixels down, blurred over 6 pixels. Qt 6.4 has no blur effect, so the blur is a stack of rounded
// rectangles, each a pixel wider and fainter than the one inside it.
Item {
    id: shadow
    property real strength: Theme.dark ? 221 / 255 : 66 / 255
    property int blur: 6
    property real offsetY: 2
    property real radius: 0

    Repeater {
        model: shadow.blur
        delegate: Rectangle {
            required property int index
            readonly property real spread: (index + 1) - shadow.blur / 2
            x: -spread
            y: shadow.offsetY - spread
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: Math.max(0, shadow.radius + spread + 1)
            color: "black"
            // The layers add up to the shadow's strength at the centre and
            // fade towards the outside.
            opacity: shadow.strength * 2 * (shadow.blur - index) / (shadow.blur * (shadow.blur + 1))
        }
    }
}
