import QtQuick
import Vistafold

// The working selection at the top of the show tab: a card holding the
// photos of the next show.
Item {
    id: panel
    implicitHeight: 96

    Rectangle {
        x: 16
        y: 8
        width: panel.width - 32
        height: panel.height - 16
        radius: 16
        color: Theme.surfaceContainerLow
        border.width: 2
        border.color: Qt.rgba(Theme.outlineVariant.r, Theme.outlineVariant.g, Theme.outlineVariant.b, Theme.dark ? 0.45 : 0.55)
    }
}
