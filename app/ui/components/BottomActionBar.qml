import QtQuick
import Vistafold

// A full-width filled button along the bottom of its parent, over a
// gradient from the background colour (solid in the lower half) to
// transparent. Without a handler, disable it (`enabled: false`). A new
// label cross-fades with the old one over 250 ms, linearly;
// `labelVisible: false` leaves the button empty (for a progress ring over
// it).
Item {
    id: bar
    property var insets: Metrics.contentInsets(bar.width)
    property color backgroundColor: Theme.surface
    property string text
    property bool labelVisible: true
    property var metrics: Metrics.actionBarMetrics(Theme.titleLarge)
    // The label going out while the new one comes in.
    property string previousText

    signal activated

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    implicitHeight: bar.metrics.buttonHeight + 8 + bar.metrics.bottomPadding

    onTextChanged: {
        fade.stop();
        outgoing.opacity = incoming.opacity;
        incoming.opacity = 0;
        fade.start();
    }
    // Set before the text changes, so the old label is the one fading out.
    Component.onCompleted: bar.previousText = bar.text

    ParallelAnimation {
        id: fade
        NumberAnimation {
            target: incoming
            property: "opacity"
            to: 1
            duration: 250
            easing.type: Easing.Linear
        }
        NumberAnimation {
            target: outgoing
            property: "opacity"
            to: 0
            duration: 250
            easing.type: Easing.Linear
        }
        onFinished: bar.previousText = bar.text
    }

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
        objectName: "actionBarButton"
        x: bar.insets.left + 16
        y: 8
        width: bar.width - bar.insets.left - bar.insets.right - 32
        height: bar.metrics.buttonHeight
        topInset: 0
        bottomInset: 0
        enabled: bar.enabled
        text: bar.text
        font.pixelSize: Theme.titleLarge.pixelSize
        fillColor: button.enabled ? Theme.floatingButton : Theme.disabledActionBackground
        labelColor: Theme.onFloatingButton
        onClicked: bar.activated()

        // The labels lie over it (below), so that two can cross-fade.
        contentItem: Item {}
    }

    Item {
        x: button.x + button.leftPadding
        y: button.y + button.topPadding
        width: button.availableWidth
        height: button.availableHeight
        visible: bar.labelVisible
        ActionBarLabel {
            id: outgoing
            objectName: "actionBarOutgoingLabel"
            anchors.fill: parent
            font: button.font
            color: button.enabled ? button.labelColor : Theme.disabledText
            text: bar.previousText
            opacity: 0
        }
        ActionBarLabel {
            id: incoming
            objectName: "actionBarLabel"
            anchors.fill: parent
            font: button.font
            color: button.enabled ? button.labelColor : Theme.disabledText
            text: bar.text
        }
    }

    component ActionBarLabel: PlainLabel {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
