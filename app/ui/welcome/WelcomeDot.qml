import QtQuick
import Vistafold

// One page dot under the welcome slides: 24 wide in the primary colour on
// the current page, 8 wide and faint otherwise.
Rectangle {
    id: dot
    property bool current: false

    width: dot.current ? 24 : 8
    height: 8
    radius: 4
    color: dot.current ? Theme.primary : Qt.rgba(Theme.onSurfaceVariant.r, Theme.onSurfaceVariant.g, Theme.onSurfaceVariant.b, 0.28)

    Behavior on width {
        NumberAnimation {
            duration: 250
        }
    }
    Behavior on color {
        ColorAnimation {
            duration: 250
        }
    }
}
