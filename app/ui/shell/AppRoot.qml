import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The application's root view: Qt's Material style fed from the theme, the
// page backdrop, the root navigator (its first page a stand-in for the
// welcome gate), the snack-bar host and the application shortcuts. The
// layout mirrors in a right-to-left language. Dialogs open above it.
Item {
    id: root
    readonly property alias navigator: navigator

    function popNavigator() {
        navigator.pop();
    }
    function popNavigatorToFirst() {
        navigator.pop(null);
    }
    function pushPage(url, properties) {
        navigator.push(url, properties);
    }
    // Without the transition: the page covers the previous one from its
    // first frame.
    function pushPageAtOnce(url, properties) {
        navigator.push(url, properties, StackView.Immediate);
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

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: WelcomeGate {}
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
