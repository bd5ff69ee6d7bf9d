import QtQuick
import Vistafold

// The example card shown while the show tab has no target to list or a
// scan runs: a flat card of placeholder bars. While shimmering a white
// highlight sweeps across it every 3 s.
Item {
    id: example
    property bool shimmering: false

    readonly property color barColor: Qt.rgba(Theme.onSurfaceVariant.r, Theme.onSurfaceVariant.g, Theme.onSurfaceVariant.b, 0.07)

    implicitHeight: card.implicitHeight + 10

    DeviceCard {
        id: card
        x: 16
        width: example.width - 32
        height: card.implicitHeight
        iconName: "devices"
        iconColor: example.barColor
        color: Qt.rgba(Theme.surfaceContainerHighest.r, Theme.surfaceContainerHighest.g, Theme.surfaceContainerHighest.b, 0.3)
        // The bars' texts are never drawn: they only give the bars their size.
        titleItems: PlaceholderBar {
            text: "PC, Mac, Windows"
            fontSize: 28
            color: example.barColor
            maximumWidth: card.textWidth
        }
        infoItems: Flow {
            width: card.textWidth
            spacing: 10
            PlaceholderBar {
                text: "Windows"
                color: example.barColor
                maximumWidth: card.textWidth
            }
            PlaceholderBar {
                text: "192.168.0.1"
                color: example.barColor
                maximumWidth: card.textWidth
            }
        }
    }

    // The highlight: a soft white band moving across the card's rounded
    // shape from its leading edge to its trailing edge, drawn by a gradient
    // of fixed stops whose brightness follows the band's position.
    Rectangle {
        id: shimmer
        objectName: "shimmer"
        property real position: -0.3
        visible: example.shimmering
        x: card.x
        width: card.width
        height: card.height
        radius: card.radius

        function shade(at) {
            const strength = Math.max(0, 1 - Math.abs(at - shimmer.position) / 0.25);
            return Qt.rgba(1, 1, 1, 0.3 * strength);
        }

        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0.0
                color: shimmer.shade(0.0)
            }
            GradientStop {
                position: 0.1
                color: shimmer.shade(0.1)
            }
            GradientStop {
                position: 0.2
                color: shimmer.shade(0.2)
            }
            GradientStop {
                position: 0.3
                color: shimmer.shade(0.3)
            }
            GradientStop {
                position: 0.4
                color: shimmer.shade(0.4)
            }
            GradientStop {
                position: 0.5
                color: shimmer.shade(0.5)
            }
            GradientStop {
                position: 0.6
                color: shimmer.shade(0.6)
            }
            GradientStop {
                position: 0.7
                color: shimmer.shade(0.7)
            }
            GradientStop {
                position: 0.8
                color: shimmer.shade(0.8)
            }
            GradientStop {
                position: 0.9
                color: shimmer.shade(0.9)
            }
            GradientStop {
                position: 1.0
                color: shimmer.shade(1.0)
            }
        }
        NumberAnimation {
            target: shimmer
            property: "position"
            running: example.shimmering
            loops: Animation.Infinite
            from: -0.3
            to: 1.3
            duration: 3000
        }
    }
}
