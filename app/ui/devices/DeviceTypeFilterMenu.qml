pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The filter button of the show tab's list: a menu of device types, each
// checked while shown. Choosing an entry toggles it and leaves the menu
// open.
AppToolButton {
    id: control
    // The hidden types, as device type indexes.
    property var hiddenTypes: []

    // The menu: made on the first click, then kept.
    property Popup menu: null

    signal toggled(int deviceType)

    padding: 8
    ToolTip.visible: hovered && !(menu && menu.visible)
    ToolTip.text: Tr.catalog.text("filterDevices")
    Accessible.name: Tr.catalog.text("filterDevices")
    contentItem: AppIcon {
        name: "filter_list"
        color: Theme.onSurfaceVariant
    }
    onClicked: {
        if (!menu)
            menu = menuComponent.createObject(control) as Popup;
        menu.open();
    }

    Component {
        id: menuComponent
        Popup {
            id: popup
            parent: control
            objectName: "deviceTypeFilterMenu"
            y: control.height
            x: Theme.rightToLeft ? 0 : control.width - popup.width
            padding: 0
            topPadding: 8
            bottomPadding: 8
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            // Focused while open: Escape closes it, Tab walks its entries.
            focus: true
            background: Rectangle {
                color: Theme.surfaceContainer
                radius: 4
                ElevationShadow {
                    z: -1
                    width: parent.width
                    height: parent.height
                    elevation: 8
                    radius: 4
                }
            }

            Column {
                Repeater {
                    model: [0, 1, 2, 3, -1, 6]
                    delegate: Item {
                        id: entry
                        required property int modelData
                        readonly property bool isDivider: entry.modelData < 0
                        readonly property bool shown: control.hiddenTypes.indexOf(entry.modelData) < 0
                        width: 200
                        height: entry.isDivider ? 16 : item.implicitHeight

                        Rectangle {
                            visible: entry.isDivider
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: 1
                            color: Theme.outlineVariant
                        }
                        ItemDelegate {
                            id: item
                            background: StateLayerBackground {
                                control: item
                            }
                            objectName: "filterEntry" + entry.modelData
                            visible: !entry.isDivider
                            focusPolicy: Qt.StrongFocus
                            width: parent.width
                            leftPadding: 12
                            rightPadding: 12
                            contentItem: Row {
                                spacing: 16
                                layoutDirection: Theme.rightToLeft ? Qt.RightToLeft : Qt.LeftToRight
                                AppIcon {
                                    name: entry.shown ? "check_box" : "check_box_outline_blank"
                                    color: entry.shown ? Theme.primary : Theme.onSurfaceVariant
                                }
                                PlainLabel {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: Tr.catalog.list("deviceTypeNames")[entry.modelData] || ""
                                    color: Theme.onSurface
                                    font: Theme.bodyLarge
                                }
                            }
                            onClicked: control.toggled(entry.modelData)
                        }
                    }
                }
            }
        }
    }
}
