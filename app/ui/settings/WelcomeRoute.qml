import QtQuick
import QtQuick.Controls
import Vistafold

// The welcome screen as a page of its own, over the backdrop; completing it
// pops it.
Item {
    id: route

    StackView.onActivating: fadeIn.start()

    BackdropGradient {
        anchors.fill: parent
    }
    WelcomeScreen {
        anchors.fill: parent
        withGate: false
        onRouteCompleted: route.StackView.view.pop()
    }
    NumberAnimation {
        id: fadeIn
        target: route
        property: "opacity"
        from: 0
        to: 1
        duration: 300
    }
}
