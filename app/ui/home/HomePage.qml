import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The main screen under the welcome: the five destinations, kept alive in a
// StackLayout, in a compact layout (app bar, drawer, bottom bar) below 700
// wide and a wide one (side panel) from 700. The application's services
// start after its first frame.
Item {
    id: page
    readonly property bool compact: HomeViewModel.compact
    // Set once the view model knows the page's width (before it, the page
    // has none): the compact layout's bars are made from then on, and only
    // when the layout is compact.
    property bool widthKnown: false
    readonly property real panelWidth: 220

    // Settings and about from the compact drawer and app bar are routes of
    // their own; the gate pushes them.
    signal routeRequested(string name)

    function openDestination(index, drawerMode) {
        if (drawerMode)
            drawer.close();
        const route = HomeViewModel.openHomeDestination(index, drawerMode);
        if (route.length > 0)
            page.routeRequested(route);
    }

    function takeWidth() {
        HomeViewModel.setViewWidth(page.width);
        if (page.width > 0)
            page.widthKnown = true;
    }

    onWidthChanged: page.takeWidth()
    Component.onCompleted: {
        page.takeWidth();
        AppShell.homePageReady();
    }

    BackdropGradient {
        anchors.fill: parent
    }

    // The wide layout's side panel.
    Item {
        id: panel
        objectName: "navigationPanel"
        visible: !page.compact
        width: page.panelWidth
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left

        BackdropDecoration {
            anchors.fill: parent
            pageWidth: page.width
            pageHeight: page.height
            dx: Theme.rightToLeft ? page.width - panel.width : 0
        }

        Rectangle {
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            width: 1
            color: Theme.outlineVariant
            opacity: 0.5
        }

        NavigationContent {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            drawerMode: false
            showServerEntry: HomeViewModel.showServerEntry
            selectedIndex: HomeViewModel.currentTab
            onChosen: index => page.openDestination(index, false)
        }
    }

    StackLayout {
        id: destinations
        objectName: "destinations"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: page.compact ? parent.left : panel.right
        anchors.right: parent.right
        anchors.topMargin: page.compact ? appBar.height : 0
        anchors.bottomMargin: page.compact ? navigationBar.height : 0
        currentIndex: HomeViewModel.currentTab

        // The first destination is made with the page, each other one on
        // its first visit; then it stays.
        ShowTab {
            id: showTab
        }
        KeptLoader {
            id: recentLoader
            objectName: "recentDestination"
            wanted: destinations.currentIndex === 1
            // Made with the stored zoom, which it then follows.
            Component.onCompleted: recentLoader.setSource(Qt.resolvedUrl("../recent/RecentTab.qml"), {
                "zoom": HomeViewModel.recentZoom
            })
            Binding {
                target: recentLoader.item
                property: "zoom"
                value: HomeViewModel.recentZoom
            }
        }
        KeptLoader {
            objectName: "devicesDestination"
            wanted: destinations.currentIndex === 2
            source: Qt.resolvedUrl("../devices/DevicesPage.qml")
        }
        KeptLoader {
            objectName: "settingsDestination"
            wanted: destinations.currentIndex === 3
            source: Qt.resolvedUrl("../settings/SettingsPage.qml")
        }
        KeptLoader {
            objectName: "aboutDestination"
            wanted: destinations.currentIndex === 4
            source: Qt.resolvedUrl("../settings/AboutPage.qml")
        }
    }

    // The compact layout's transparent app bar, made once the layout is
    // first compact.
    KeptLoader {
        id: appBar
        objectName: "appBar"
        wanted: page.compact && page.widthKnown
        visible: page.compact
        height: 56
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        source: Qt.resolvedUrl("HomeAppBar.qml")
    }
    Connections {
        target: appBar.item
        function onMenuClicked() {
            drawer.open();
        }
        function onSettingsClicked() {
            page.routeRequested("settings");
        }
    }

    // The compact layout's bottom bar, made once the layout is first compact.
    KeptLoader {
        id: navigationBar
        objectName: "navigationBar"
        wanted: page.compact && page.widthKnown
        visible: page.compact
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: HomeNavigationBar {
            selectedIndex: HomeViewModel.bottomBarIndex
            onChosen: index => HomeViewModel.selectHomeTab(index)
        }
    }

    AppFloatingButton {
        id: floatingButton
        // Out of the way of the show tab's rows while they scroll under it.
        readonly property bool aside: showTab.visible && showTab.floatingButtonAside
        objectName: "floatingButton"
        visible: HomeViewModel.fabAction.length > 0 && scale > 0
        enabled: !floatingButton.aside
        scale: floatingButton.aside ? 0 : 1
        Behavior on scale {
            NumberAnimation {
                duration: 150
                easing.type: Easing.OutCubic
            }
        }
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        // Above the navigation bar, and above a snack bar while one shows.
        anchors.bottomMargin: 16 + Math.max(page.compact ? navigationBar.height : 0, AppShell.snackBar.coverHeight)
        iconName: ({
                "quickOptions": Icons.quickOptions,
                "zoomIn": Icons.zoomIn,
                "zoomOut": Icons.zoomOut,
                "addDevice": Icons.addDevice
            })[HomeViewModel.fabAction] || ""
        label: HomeViewModel.fabTooltipKey.length > 0 ? Tr.catalog.text(HomeViewModel.fabTooltipKey) : ""
        onClicked: {
            const action = HomeViewModel.triggerFab();
            if (action === "addDevice")
                DevicesViewModel.openAddDeviceDialog();
            else if (action === "quickOptions") {
                const sheet = quickOptionsTypes.createObject(page.quickOptionsSheet, page);
                if (!sheet)
                    return;
                sheet.done.connect(() => sheet.destroy());
                sheet.open();
            }
        }
    }

    // The show tab's quick options, made for each opening; their types load
    // once the page is on screen.
    readonly property url quickOptionsSheet: Qt.resolvedUrl("../settings/QuickOptionsSheet.qml")
    TypesAhead {
        id: quickOptionsTypes
        sources: [page.quickOptionsSheet]
    }

    Drawer {
        id: drawer
        objectName: "drawer"
        edge: Theme.rightToLeft ? Qt.RightEdge : Qt.LeftEdge
        width: Math.min(page.width * 0.85, 300)
        height: page.height
        interactive: page.compact
        background: Rectangle {
            color: Theme.surfaceContainerLow
        }

        // The drawer's entries are made when it first opens or is dragged
        // out, then kept.
        KeptLoader {
            anchors.left: parent.left
            anchors.right: parent.right
            wanted: drawer.position > 0
            sourceComponent: NavigationContent {
                drawerMode: true
                showServerEntry: false
                selectedIndex: HomeViewModel.currentTab
                onChosen: index => page.openDestination(index, true)
            }
        }
    }
}
