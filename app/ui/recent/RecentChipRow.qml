import QtQuick
import Vistafold

// The recent tab's chip row: the all chip (without filters or with two or
// more), a chip per device and "Select". It scrolls sideways and follows a
// mouse drag too.
Item {
    id: row
    implicitHeight: 56

    ListView {
        id: chips
        objectName: "chipRow"
        anchors.fill: parent
        anchors.leftMargin: 6
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        spacing: 0
        model: RecentTabViewModel.filters
        header: Item {
            width: allChip.visible ? allChip.width + 6 : 0
            height: 56
            TargetFilterChip {
                id: allChip
                objectName: "allChip"
                anchors.verticalCenter: parent.verticalCenter
                visible: RecentTabViewModel.showAllChip
                label: RecentTabViewModel.allChipLabel
                chosen: RecentTabViewModel.filterIndex === -1
                onClicked: RecentTabViewModel.chooseFilter(-1)
            }
        }
        delegate: Item {
            id: slot
            required property int index
            required property var modelData
            width: chip.width + 6
            height: 56
            TargetFilterChip {
                id: chip
                objectName: "filterChip"
                anchors.verticalCenter: parent.verticalCenter
                label: slot.modelData.name
                iconName: DevicesViewModel.deviceTypeIcon(slot.modelData.deviceType)
                chosen: RecentTabViewModel.filterIndex === slot.index
                onClicked: RecentTabViewModel.chooseFilter(slot.index)
            }
        }
        footer: Item {
            width: selectButton.width + 6
            height: 56
            AppTextButton {
                id: selectButton
                objectName: "selectButton"
                anchors.verticalCenter: parent.verticalCenter
                text: Tr.catalog.text("select")
                enabled: RecentTabViewModel.canStartSelection
                opacity: RecentTabViewModel.canStartSelection ? 1 : 0
                Behavior on opacity {
                    NumberAnimation {
                        duration: 350
                    }
                }
                onClicked: RecentTabViewModel.startSelection()
            }
        }
    }
}
