import QtQuick
import QtQuick.Controls.Material.impl
import Vistafold

// The soft shadow of a raised rounded surface, drawn behind it: black at
// 221/255 in the dark theme and 66/255 in the light one, offset down and
// blurred with the elevation. Place it as a sibling under the surface with
// the surface's geometry.
RectangularGlow {
    id: shadow
    property real elevation: 0
    property real radius: 0

    visible: shadow.elevation > 0
    y: Math.round(shadow.elevation / 2)
    glowRadius: shadow.elevation
    spread: 0
    cornerRadius: shadow.radius + shadow.glowRadius
    color: Qt.rgba(0, 0, 0, (Theme.dark ? 221 : 66) / 255 * 0.55)
}
