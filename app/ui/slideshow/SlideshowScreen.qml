import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Vistafold

// The show on this device's own screen: black once the show is gone (and
// the route closes), the preparation while the photos are prepared, else
// the photo with its transition under the controls, which hide while the
// show plays. The screen refuses the back action and asks before it ends
// the show.
Rectangle {
    id: screen
    property bool incoming: true
    // The back action never pops this route; it asks to end the show.
    readonly property bool canPop: false

    color: "black"
    focus: true

    SlideshowScreenModel {
        id: screenModel
        incoming: screen.incoming
        onSessionGone: {
            const stack = screen.StackView.view;
            if (stack && stack.currentItem === screen)
                stack.pop();
        }
        onWindowFullscreenRequested: fullscreen => {
            const window = screen.Window.window;
            if (window)
                window.visibility = fullscreen ? Window.FullScreen : Window.Windowed;
        }
    }

    Connections {
        target: screen.Window.window
        function onVisibilityChanged(visibility) {
            screenModel.windowFullscreenChanged(visibility === Window.FullScreen);
        }
    }

    onWidthChanged: screenModel.setViewSize(screen.width, screen.height, Screen.devicePixelRatio)
    onHeightChanged: screenModel.setViewSize(screen.width, screen.height, Screen.devicePixelRatio)
    Component.onCompleted: {
        screenModel.setViewSize(screen.width, screen.height, Screen.devicePixelRatio);
        screenModel.watchWindow(screen.Window.window);
        screen.forceActiveFocus();
    }
    Component.onDestruction: screenModel.screenClosed()
    StackView.onRemoved: screenModel.screenClosed()

    // Escape and F belong to the show, not to the application's shortcuts.
    Keys.onShortcutOverride: event => {
        event.accepted = event.key === Qt.Key_Escape || event.key === Qt.Key_F || event.key === Qt.Key_Space;
    }
    Keys.onPressed: event => {
        if (screenModel.view === "slides")
            event.accepted = screenModel.keyPressed(event.key, event.isAutoRepeat);
        else if (event.key === Qt.Key_Escape && !event.isAutoRepeat) {
            screenModel.close();
            event.accepted = true;
        }
    }

    PreparingView {
        anchors.fill: parent
        visible: screenModel.view === "preparing"
        model: screenModel
    }

    Item {
        id: slides
        objectName: "slideView"
        anchors.fill: parent
        visible: screenModel.view === "slides"

        SlideTransitionSwitcher {
            objectName: "slideSwitcher"
            anchors.fill: parent
            visible: screenModel.itemCount > 0
            slideKey: screenModel.slideKey
            transitionType: screenModel.transitionType
            forward: screenModel.forward
            playing: screenModel.playing
            intervalSeconds: screenModel.intervalSeconds
            slide: slideComponent
            slideContext: screenModel
        }

        ProgressRing {
            anchors.centerIn: parent
            width: 48
            height: 48
            visible: screenModel.itemCount === 0
        }

        TapHandler {
            onTapped: screenModel.tapped()
        }
        DragHandler {
            id: drag
            target: null
            xAxis.enabled: true
            yAxis.enabled: false
            onActiveChanged: {
                if (!drag.active)
                    screenModel.dragEnded(drag.centroid.velocity.x);
            }
        }

        ShowControlsOverlay {
            anchors.fill: parent
            model: screenModel
            opacity: screenModel.controlsVisible ? 1 : 0
            enabled: screenModel.controlsVisible
            Behavior on opacity {
                NumberAnimation {
                    duration: 500
                }
            }
        }
    }

    Component {
        id: slideComponent
        SlideView {}
    }

    // No cursor while the controls' timer hid it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: screenModel.cursorVisible ? Qt.ArrowCursor : Qt.BlankCursor
    }
}
