import QtQuick
import QtQuick.Controls
import Vistafold

// The home of the navigator: the home page, and over it the welcome until
// the user completes it, fading out over 500 ms.
Item {
    id: gate
    // Settings or about as a page of its own; its types load once the home
    // page is on screen.
    readonly property url routePage: Qt.resolvedUrl("../home/RoutePage.qml")

    function pushRoute(name) {
        gate.StackView.view.push(gate.routePage, {
            "labelKey": name
        });
    }

    HomePage {
        anchors.fill: parent
        // Under the welcome nothing of it takes the focus or the pointer.
        enabled: !welcome.active
        onRouteRequested: name => gate.pushRoute(name)
    }

    Loader {
        id: welcome
        objectName: "welcomeLayer"
        anchors.fill: parent
        active: opacity > 0
        opacity: WelcomeViewModel.showWelcome ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: 500
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.42, 0.0, 0.58, 1.0, 1.0, 1.0]
            }
        }
        sourceComponent: WelcomeScreen {}
    }

    TypesAhead {
        sources: [gate.routePage]
    }
}
