import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The application's root view: Qt's Material style fed from the theme, the
// page backdrop, the root navigator (its first page a stand-in for the
// welcome gate), the snack-bar host and the application shortcuts. The
// layout mirrors in a right-to-left language. Dialogs open above it, each
// of the component its dialog host names for the kind the screens ask for.
Item {
    id: root
    readonly property alias navigator: navigator

    function popNavigator() {
        navigator.pop();
    }
    // Without the transition, as the show's screen came: a page that slid
    // out is destroyed only once no transition of the navigator runs, so
    // shows ending one after another faster than the slide would keep
    // every screen of theirs (and its pictures) until a pause.
    // A show's screen whose window is on its way back from full screen
    // goes first, once the window is back: the pages below would show at
    // the show's geometry.
    function popNavigatorToFirst() {
        const leaving = navigator.find(page => page.leaving === true);
        if (leaving)
            leaving.toFirstWhenGone = true;
        else
            navigator.pop(null, StackView.Immediate);
    }
    function pushPage(url, properties) {
        navigator.push(url, properties);
    }
    // The page of that kind (PageKinds) with its properties; false for a
    // kind it does not know.
    function openPage(kind, properties) {
        switch (kind) {
        case PageKinds.PairRequest:
            // Without the transition: the request comes unasked, over
            // whatever page shows, and the style's cross-fade would show
            // that page through the request's first frames.
            navigator.push(Qt.resolvedUrl("../devices/PairRequestPage.qml"), properties,
                           StackView.Immediate);
            return true;
        case PageKinds.Slideshow:
            // Without the transition: a show may open full screen, and a
            // fade would show the page below while the window grows. The
            // screen of a show that is gone and still gives the window back
            // makes way for it.
            if (navigator.currentItem && navigator.currentItem.leaving === true)
                navigator.replace(Qt.resolvedUrl("../slideshow/SlideshowScreen.qml"), properties,
                                  StackView.Immediate);
            else
                navigator.push(Qt.resolvedUrl("../slideshow/SlideshowScreen.qml"), properties,
                               StackView.Immediate);
            return true;
        case PageKinds.RemoteControl:
            navigator.push(Qt.resolvedUrl("../remote/RemoteControlScreen.qml"), properties);
            return true;
        }
        return false;
    }
    // The component of the dialog of that kind (DialogKinds); an empty URL
    // for a kind it does not know.
    function dialogUrl(kind) {
        return dialogHost.urlOf(kind);
    }

    anchors.fill: parent
    LayoutMirroring.enabled: Theme.rightToLeft
    LayoutMirroring.childrenInherit: true
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    BackdropGradient {
        objectName: "backdrop"
        anchors.fill: parent
    }

    AppShortcuts {}

    // Return and Enter press the focused button, in the dialogs too, and
    // what Tab focuses scrolls into view.
    KeyActivation {}
    FocusInView {}

    DialogHost {
        id: dialogHost
    }

    StackView {
        id: navigator

        // The horizontal page slide chosen at start-up: a new page comes in
        // from the trailing edge while the page below moves a third of the
        // way out; going back reverses it. The edge follows the layout
        // direction. Without it the style's own transitions stay.
        readonly property real slideDirection: Theme.rightToLeft ? -1 : 1
        readonly property int slideDuration: 400
        readonly property Transition slideEnter: Transition {
            objectName: "slideEnter"
            XAnimator {
                from: navigator.slideDirection * navigator.width
                to: 0
                duration: navigator.slideDuration
                easing.type: Easing.OutCubic
            }
        }
        readonly property Transition slideExit: Transition {
            objectName: "slideExit"
            XAnimator {
                from: 0
                to: -navigator.slideDirection * navigator.width / 3
                duration: navigator.slideDuration
                easing.type: Easing.OutCubic
            }
        }
        readonly property Transition slideBackEnter: Transition {
            objectName: "slideBackEnter"
            XAnimator {
                from: -navigator.slideDirection * navigator.width / 3
                to: 0
                duration: navigator.slideDuration
                easing.type: Easing.OutCubic
            }
        }
        readonly property Transition slideBackExit: Transition {
            objectName: "slideBackExit"
            XAnimator {
                from: 0
                to: navigator.slideDirection * navigator.width
                duration: navigator.slideDuration
                easing.type: Easing.OutCubic
            }
        }

        objectName: "navigator"
        anchors.fill: parent
        initialItem: WelcomeGate {}

        Component.onCompleted: {
            if (AppShell && AppShell.horizontalPageSlide) {
                pushEnter = slideEnter;
                pushExit = slideExit;
                replaceEnter = slideEnter;
                replaceExit = slideExit;
                popEnter = slideBackEnter;
                popExit = slideBackExit;
            }
        }
    }

    // No tooltip outlives its control's page, or its control.
    ToolTipGuard {
        toolTip: root.ToolTip.toolTip
        navigator: navigator
    }

    SnackBarHost {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: AppShell.snackBar
    }

    Component.onCompleted: {
        AppShell.attachRoot(root);
    }
}
