import QtQuick
import Vistafold

// A full-width filled button along the bottom of its parent, over a
// gradient from the background colour (solid in the lower half) to
// transparent. Without a handler, disable it (`enabled: false`).
Item {
    id: bar
    property var insets: Metrics.contentInsets(bar.width)
    property color backgroundColor: Theme.surface
    property alias text: button.text
    property var metrics: Metrics.actionBarMetrics(Theme.titleLarge)

    signal activated

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    implicitHeight: bar.metrics.buttonHeight + 8 + bar.metrics.bottomPadding

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0.0
                color: Qt.rgba(bar.backgroundColor.r, bar.backgroundColor.g, bar.backgroundColor.b, 0)
            }
            GradientStop {
                position: 0.5
                color: bar.backgroundColor
            }
            GradientStop {
                position: 1.0
                color: bar.backgroundColor
            }
        }
    }

    AppButton {
        id: button
        x: bar.insets.left + 16
        y: 8
        width: bar.width - bar.insets.left - bar.insets.right - 32
        height: bar.metrics.buttonHeight
        topInset: 0
        bottomInset: 0
        enabled: bar.enabled
        font.pixelSize: Theme.titleLarge.pixelSize
        fillColor: button.enabled ? Theme.floatingButton : Theme.disabledActionBackground
        labelColor: Theme.onFloatingButton
        onClicked: bar.activated()
    }
}
