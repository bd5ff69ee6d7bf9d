import QtQuick
import QtQuick.Layouts
import Vistafold

// The compact layout's bottom bar: show, recent and devices.
Item {
    id: bar
    property int selectedIndex: 0

    signal chosen(int index)

    implicitHeight: 80

    RowLayout {
        anchors.fill: parent
        spacing: 0

        NavigationBarItem {
            Layout.fillWidth: true
            Layout.fillHeight: true
            iconName: Icons.showTab
            selectedIconName: Icons.showTabSelected
            label: Tr.catalog.text("show")
            selected: bar.selectedIndex === 0
            onClicked: bar.chosen(0)
        }
        NavigationBarItem {
            Layout.fillWidth: true
            Layout.fillHeight: true
            iconName: Icons.recentTab
            selectedIconName: Icons.recentTabSelected
            label: Tr.catalog.text("recent")
            selected: bar.selectedIndex === 1
            onClicked: bar.chosen(1)
        }
        NavigationBarItem {
            Layout.fillWidth: true
            Layout.fillHeight: true
            iconName: Icons.devicesTab
            selectedIconName: Icons.devicesTabSelected
            label: Tr.catalog.text("devices")
            selected: bar.selectedIndex === 2
            onClicked: bar.chosen(2)
        }
    }
}
