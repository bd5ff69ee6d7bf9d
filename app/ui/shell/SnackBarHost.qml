import QtQuick
import QtQuick.Layouts
import Vistafold

// The window's snack bar, fixed to the bottom: an icon, the message and the
// action or the close icon. Error bars on error with onError, information
// bars on inverseSurface with onInverseSurface. Swiping it down dismisses it.
Item {
    id: host
    required property SnackBarModel model
    readonly property color foreground: host.model.error ? Theme.onError : Theme.onInverseSurface

    implicitHeight: bar.height
    height: bar.height
    visible: host.model.shown
    clip: true

    // How high the bar reaches, for the controls along the bottom edge.
    Binding {
        target: host.model
        property: "coverHeight"
        value: host.visible ? Math.max(0, bar.height - bar.y) : 0
    }

    // A new bar, and a bar that goes, start from the resting place.
    Connections {
        target: host.model
        function onSerialChanged() {
            bar.y = 0;
        }
        function onShownChanged() {
            bar.y = 0;
        }
    }

    Rectangle {
        id: bar
        objectName: "snackBar"
        width: host.width
        height: Math.max(48, row.implicitHeight + 12)
        color: host.model.error ? Theme.error : Theme.inverseSurface

        DragHandler {
            xAxis.enabled: false
            yAxis.minimum: 0
            onActiveChanged: {
                if (!active && !host.model.swipeEnded(bar.y, bar.height))
                    bar.y = 0;
            }
        }

        RowLayout {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 10

            AppIcon {
                objectName: "snackBarIcon"
                name: host.model.error ? Icons.error : Icons.info
                color: host.foreground
            }
            PlainLabel {
                objectName: "snackBarText"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                text: host.model.text
                color: host.foreground
                font: Theme.bodyMedium
                wrapMode: Text.Wrap
                // A peer's name in the text cannot make the bar unbounded.
                maximumLineCount: 4
                elide: Text.ElideRight
            }
            AppTextButton {
                objectName: "snackBarAction"
                visible: host.model.hasAction
                text: host.model.actionLabel
                labelColor: Theme.inversePrimary
                onClicked: host.model.triggerAction()
            }
            CloseIconButton {
                objectName: "snackBarClose"
                visible: host.model.showCloseIcon
                iconColor: host.foreground
                onClicked: host.model.dismiss()
            }
        }
    }
}
