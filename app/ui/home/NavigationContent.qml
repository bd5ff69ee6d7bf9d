import QtQuick
import Vistafold

// The destinations of the drawer (drawer mode: the product name on top)
// and of the side panel (a 12-high gap instead). A divider inset 28 stands
// before settings; the server entry follows its own divider in the error
// colour when it is offered.
Column {
    id: content
    property bool drawerMode: false
    property bool showServerEntry: false
    property int selectedIndex: 0

    signal chosen(int index)

    spacing: 0

    Text {
        visible: content.drawerMode
        leftPadding: 28
        topPadding: 16
        bottomPadding: 16
        text: "Vistafold"
        color: Theme.onSurface
        font: Theme.headlineSmall
    }

    Item {
        visible: !content.drawerMode
        width: 1
        height: 12
    }

    NavigationEntry {
        width: content.width
        iconName: Icons.showTab
        selectedIconName: Icons.showTabSelected
        label: Tr.catalog.text("show")
        selected: content.selectedIndex === 0
        onClicked: content.chosen(0)
        objectName: content.drawerMode ? "" : "navigationShow"
    }

    NavigationEntry {
        width: content.width
        iconName: Icons.recentTab
        selectedIconName: Icons.recentTabSelected
        label: Tr.catalog.text("recent")
        selected: content.selectedIndex === 1
        onClicked: content.chosen(1)
        objectName: content.drawerMode ? "" : "navigationRecent"
    }

    NavigationEntry {
        width: content.width
        iconName: Icons.devicesTab
        selectedIconName: Icons.devicesTabSelected
        label: Tr.catalog.text("devices")
        selected: content.selectedIndex === 2
        onClicked: content.chosen(2)
        objectName: content.drawerMode ? "" : "navigationDevices"
    }

    Rectangle {
        x: 28
        width: content.width - 56
        height: 1
        color: Theme.outlineVariant
    }

    NavigationEntry {
        width: content.width
        iconName: Icons.settingsTab
        selectedIconName: Icons.settingsTabSelected
        label: Tr.catalog.text("settings")
        selected: content.selectedIndex === 3
        onClicked: content.chosen(3)
        objectName: content.drawerMode ? "" : "navigationSettings"
    }

    NavigationEntry {
        width: content.width
        iconName: Icons.aboutTab
        selectedIconName: Icons.aboutTabSelected
        label: Tr.catalog.text("about")
        selected: content.selectedIndex === 4
        onClicked: content.chosen(4)
        objectName: content.drawerMode ? "" : "navigationAbout"
    }

    Rectangle {
        visible: content.showServerEntry
        x: 28
        width: content.width - 56
        height: visible ? 1 : 0
        color: Theme.outlineVariant
    }

    NavigationEntry {
        objectName: "serverEntry"
        visible: content.showServerEntry
        width: content.width
        iconName: Icons.restartServer
        label: Tr.catalog.text("restartServerLabel")
        contentColor: Theme.error
        onClicked: content.chosen(5)
    }
}
