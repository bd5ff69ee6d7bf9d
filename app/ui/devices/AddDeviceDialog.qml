pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The devices on the network that are not paired yet: a tap asks the one
// to pair; the last entry goes on to the address lookup ("lookup"). A scan
// starts after the first frame. The dialog keeps 40 from the window's sides
// and is at most 560 wide, where a list of names still reads as one dialog;
// its list scrolls, with a scroll bar shown, when it does not fit.
Popup {
    id: dialog
    property var result
    signal done(var result)

    function finish(value) {
        dialog.result = value;
        dialog.close();
    }

    readonly property real sideMargin: 40
    readonly property real endMargin: dialog.parent && dialog.parent.height > 500 ? 80 : 24
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    readonly property real maxWidth: 560
    width: Math.min(dialog.maxWidth, (dialog.parent ? dialog.parent.width : 480) - 2 * sideMargin)
    anchors.centerIn: parent
    height: Math.min(implicitHeight, (dialog.parent ? dialog.parent.height : 600) - 2 * endMargin)
    padding: 24
    bottomPadding: 16
    onClosed: dialog.done(dialog.result)
    onOpened: DevicesViewModel.startAddDeviceScan()

    background: Rectangle {
        color: Theme.surfaceContainer
        radius: 28
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            PlainLabel {
                Layout.fillWidth: true
                text: Tr.catalog.text("addDevice")
                color: Theme.onSurface
                font: Theme.headlineSmall
            }
            ScanButton {
                scanning: DevicesViewModel.scanning
            }
        }
        ScrollView {
            id: scroller
            objectName: "dialogScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            ScrollBar.vertical.objectName: "dialogScrollBar"
            ScrollBar.vertical.policy: scroller.contentHeight > scroller.availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            ColumnLayout {
                width: parent.width
                spacing: 0
                PlainLabel {
                    objectName: "noUnpairedDevices"
                    visible: unpairedList.count === 0
                    Layout.fillWidth: true
                    Layout.topMargin: 14
                    Layout.bottomMargin: 14
                    horizontalAlignment: Text.AlignHCenter
                    text: Tr.catalog.text("noUnpairedDevices")
                    color: Theme.onSurface
                    font: Theme.bodyMedium
                }
                Repeater {
                    id: unpairedList
                    model: DevicesViewModel.unpairedDevices
                    delegate: ItemDelegate {
                        // Reachable by Tab (a delegate takes no focus by default).
                        focusPolicy: Qt.StrongFocus
                        id: entry
                        required property string name
                        required property int deviceType
                        required property int index
                        Layout.fillWidth: true
                        contentItem: RowLayout {
                            spacing: 16
                            AppIcon {
                                name: DevicesViewModel.deviceTypeIcon(entry.deviceType)
                                color: Theme.onSurfaceVariant
                            }
                            PlainLabel {
                                Layout.fillWidth: true
                                text: entry.name
                                color: Theme.onSurface
                                font: Theme.bodyLarge
                                elide: Text.ElideRight
                            }
                        }
                        onClicked: {
                            dialog.finish(undefined);
                            DevicesViewModel.pairWithNearbyDevice(entry.index);
                        }
                    }
                }
                MenuSeparator {
                    Layout.fillWidth: true
                }
                ItemDelegate {
                    // Reachable by Tab (a delegate takes no focus by default).
                    focusPolicy: Qt.StrongFocus
                    objectName: "lookUpIpAddress"
                    Layout.fillWidth: true
                    contentItem: RowLayout {
                        spacing: 16
                        AppIcon {
                            name: "lan"
                            color: Theme.onSurfaceVariant
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: Tr.catalog.text("lookUpIpAddress")
                            color: Theme.onSurface
                            font: Theme.bodyLarge
                        }
                    }
                    onClicked: dialog.finish("lookup")
                }
            }
        }
        AppTextButton {
            Layout.alignment: Qt.AlignRight
            text: Tr.catalog.text("cancel")
            onClicked: dialog.finish(undefined)
        }
    }
}
