import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Vistafold

// The show on this device's own screen: black once the show is gone (and
// the route closes), the preparation while the photos are prepared, else
// the photo with its transition under the controls, which hide while the
// show plays. The screen refuses the back action and asks before it ends
// the show. The model drives the window (full screen, and its state given
// back after the show); the slides wait for the full-screen geometry.
Rectangle {
    id: screen
    property bool incoming: true
    // The back action never pops this route; it asks to end the show.
    readonly property bool canPop: false
    readonly property QtObject hostWindow: screen.Window.window
    readonly property Item focusHolder: screen.Window.activeFocusItem
    // The show is gone: black until the window is back at its geometry
    // from before the show, then the route closes.
    readonly property bool leaving: screenModel.leaving
    // The navigator was asked back to its first page meanwhile: it goes
    // there when this route closes.
    property bool toFirstWhenGone: false

    // The keys belong to the show: when a dialog, a menu or a control took
    // the keyboard focus and let it go elsewhere, it comes back here.
    function reclaimFocus() {
        if (screen.activeFocus || screen.StackView.status !== StackView.Active)
            return;
        const holder = screen.Window.activeFocusItem;
        if (!holder)
            return;
        for (let item = holder; item; item = item.parent) {
            if (item === screen)
                return;
            if (item === Overlay.overlay)
                return;  // an open popup keeps it
        }
        screen.forceActiveFocus();
    }

    color: "black"
    focus: true

    SlideshowScreenModel {
        id: screenModel
        incoming: screen.incoming
        // Without the transition, as the screen came: the window has just
        // changed its geometry, and a slide would show the page below
        // moving in, cut at the window's edge.
        onSessionGone: {
            const stack = screen.StackView.view;
            if (!stack)
                return;
            if (screen.toFirstWhenGone)
                stack.pop(null, StackView.Immediate);
            else if (stack.currentItem === screen)
                stack.pop(StackView.Immediate);
        }
    }

    onHostWindowChanged: screenModel.watchWindow(screen.hostWindow)
    onFocusHolderChanged: focusReturn.restart()
    Connections {
        target: screenModel
        // A dialog of the show closed.
        function onControlsChanged() {
            focusReturn.restart();
        }
    }
    // After the change of focus has ended (a popup's own hand-back).
    Timer {
        id: focusReturn
        interval: 0
        onTriggered: screen.reclaimFocus()
    }
    StackView.onActivated: screen.forceActiveFocus()

    function sendViewSize() {
        screenModel.setViewSize(screen.width, screen.height, Screen.devicePixelRatio, Screen.width, Screen.height);
    }
    onWidthChanged: screen.sendViewSize()
    onHeightChanged: screen.sendViewSize()
    // The screen the window is on: a full-screen show is drawn at its size.
    readonly property size presentedScreen: Qt.size(Screen.width, Screen.height)
    onPresentedScreenChanged: screen.sendViewSize()
    Component.onCompleted: {
        screen.sendViewSize();
        screenModel.watchWindow(screen.hostWindow);
        screen.forceActiveFocus();
    }
    Component.onDestruction: screenModel.screenClosed()
    StackView.onRemoved: screenModel.screenClosed()

    // Escape and F belong to the show, not to the application's shortcuts.
    Keys.onShortcutOverride: event => {
        event.accepted = event.key === Qt.Key_Escape || event.key === Qt.Key_F || event.key === Qt.Key_Space;
    }
    Keys.onPressed: event => {
        if (screenModel.view === SlideshowScreenModel.Slides)
            event.accepted = screenModel.keyPressed(event.key, event.isAutoRepeat);
        else if (event.key === Qt.Key_Escape && !event.isAutoRepeat) {
            screenModel.close();
            event.accepted = true;
        }
    }

    PreparingView {
        anchors.fill: parent
        visible: screenModel.view === SlideshowScreenModel.Preparing
        model: screenModel
    }

    Item {
        id: slides
        objectName: "slideView"
        anchors.fill: parent
        visible: screenModel.view === SlideshowScreenModel.Slides && screenModel.presentationReady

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
