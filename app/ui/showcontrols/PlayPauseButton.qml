import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The play-pause button of a running show: a 96 × 96 box holding a round
// filled button with a 56 play or pause icon and, while running, the
// countdown ring of the interval. The ring starts again from empty when
// the play state, the slide, the interval or the order changes.
Item {
    id: root
    property bool running: false
    property int slideIndex: 0
    property int intervalSeconds: 0
    property int orderRevision: 0
    property bool overPhoto: true
    property string label
    // Over a show's photo the button leaves the keyboard to the show.
    property int focusPolicy: Qt.StrongFocus
    // The base colour of the icon.
    readonly property color baseColor: !root.enabled ? Theme.onSurface : (root.overPhoto && !Theme.dark ? Theme.onPrimaryContainer : Theme.onPrimary)

    signal activated

    implicitWidth: 96
    implicitHeight: 96

    CountdownLogic {
        id: countdown
        running: root.running
        slideIndex: root.slideIndex
        intervalSeconds: root.intervalSeconds
        orderRevision: root.orderRevision
        onRestarted: root.restartCountdown()
    }

    function restartCountdown() {
        countdownAnimation.stop();
        ring.value = 0;
        if (countdown.counting) {
            countdownAnimation.duration = countdown.durationMs;
            countdownAnimation.start();
        }
    }

    Component.onCompleted: root.restartCountdown()

    NumberAnimation {
        id: countdownAnimation
        target: ring
        property: "value"
        from: 0
        to: 1
    }

    RoundButton {
        id: button
        objectName: "playPauseButton"
        anchors.centerIn: parent
        // The ring lies on its rim.
        width: 90
        height: 90
        enabled: root.enabled
        focusPolicy: root.focusPolicy
        Accessible.name: root.label
        ToolTip.visible: button.hovered && root.label.length > 0
        ToolTip.text: root.label
        onClicked: root.activated()

        background: Rectangle {
            radius: width / 2
            color: !root.enabled ? Qt.rgba(1, 1, 1, 26 / 255) : (root.overPhoto ? Theme.overlayAccent : Theme.primary)
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: root.baseColor
                opacity: button.pressed || button.visualFocus ? 0.10 : (button.hovered ? 0.08 : 0)
            }
        }

        contentItem: AppIcon {
            name: root.running ? Icons.pause : Icons.play
            size: 56
            color: root.enabled ? root.baseColor : Qt.rgba(1, 1, 1, 77 / 255)
        }
    }

    CountdownRing {
        id: ring
        objectName: "countdownRing"
        anchors.fill: parent
        anchors.margins: 3
        visible: root.running
        color: Qt.rgba(root.baseColor.r, root.baseColor.g, root.baseColor.b, 0.2)
    }
}
