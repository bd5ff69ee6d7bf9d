pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The network log (following it live) and this device's network and system
// facts, on two icon tabs, each copyable; Clear empties the log, Reset the
// whole settings store (after a question). Columns at most 540 wide.
Item {
    id: page
    readonly property real columnWidth: Math.min(540, page.width - 32)

    // A snack bar (after Copy) rises over the tab's bottom: the tab may
    // scroll that much further, and buttons it would cover move up above it.
    function keepAboveSnackBar(view, buttons) {
        const cover = AppShell.snackBar.coverHeight;
        if (cover <= 0) {
            view.returnToBounds();
            return;
        }
        const top = buttons.mapToItem(view, 0, 0).y;
        const bottom = top + buttons.height;
        const limit = view.height - cover;
        if (bottom > limit && top < view.height)
            view.contentY += bottom - limit;
    }

    Connections {
        target: AppShell.snackBar
        function onCoverHeightChanged() {
            page.keepAboveSnackBar(pages.currentIndex === 0 ? logView : infoView, pages.currentIndex === 0 ? logButtons : infoButtons);
        }
    }

    Component.onCompleted: NetworkLogViewModel.setPageShown(true)
    Component.onDestruction: NetworkLogViewModel.setPageShown(false)

    BackdropGradient {
        anchors.fill: parent
    }

    ColumnLayout {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: 4
            AppToolButton {
                objectName: "backButton"
                Accessible.name: Tr.catalog.text("networkLogAndInfoTitle")
                contentItem: AppIcon {
                    name: Theme.rightToLeft ? "arrow_forward" : "arrow_back"
                }
                onClicked: page.StackView.view.pop()
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Tr.catalog.text("networkLogAndInfoTitle")
                color: Theme.onSurface
                font: Theme.titleLarge
            }
        }
        TabBar {
            id: tabs
            objectName: "logTabs"
            Layout.fillWidth: true
            currentIndex: pages.currentIndex
            background: Rectangle {
                color: "transparent"
            }
            TabButton {
                id: logTab
                background: StateLayerBackground {
                    control: logTab
                }
                objectName: "logTab"
                contentItem: AppIcon {
                    name: "notes"
                    color: tabs.currentIndex === 0 ? Theme.primary : Theme.onSurfaceVariant
                }
            }
            TabButton {
                id: infoTab
                background: StateLayerBackground {
                    control: infoTab
                }
                objectName: "infoTab"
                contentItem: AppIcon {
                    name: "info_outline"
                    color: tabs.currentIndex === 1 ? Theme.primary : Theme.onSurfaceVariant
                }
            }
        }
    }

    SwipeView {
        id: pages
        objectName: "logPages"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        currentIndex: tabs.currentIndex
        clip: true

        Flickable {
            id: logView
            objectName: "logView"
            // The page beside, out of view, takes no focus.
            enabled: SwipeView.isCurrentItem
            contentHeight: Math.max(height, logColumn.implicitHeight + 32)
            bottomMargin: AppShell.snackBar.coverHeight
            boundsBehavior: Flickable.DragAndOvershootBounds
            ColumnLayout {
                id: logColumn
                x: (logView.width - width) / 2
                y: 16
                width: page.columnWidth
                spacing: 0
                Item {
                    implicitHeight: 20
                }
                Repeater {
                    model: NetworkLogViewModel.lines
                    delegate: LogLine {
                        Layout.fillWidth: true
                    }
                }
                PlainLabel {
                    objectName: "emptyLabel"
                    visible: NetworkLogViewModel.logEmpty
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 20
                    Layout.bottomMargin: 20
                    text: Tr.catalog.text("empty")
                    color: Theme.onSurfaceVariant
                    font: Theme.bodyLarge
                }
                Flow {
                    id: logButtons
                    Layout.topMargin: 20
                    Layout.bottomMargin: 10
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 10
                    AppButton {
                        objectName: "copyLogButton"
                        enabled: !NetworkLogViewModel.logEmpty
                        text: Tr.catalog.text("copy")
                        onClicked: NetworkLogViewModel.copyNetworkLog()
                    }
                    AppButton {
                        objectName: "clearLogButton"
                        enabled: !NetworkLogViewModel.logEmpty
                        text: Tr.catalog.text("clear")
                        onClicked: NetworkLogViewModel.clearNetworkLog()
                    }
                }
            }
        }

        Flickable {
            id: infoView
            objectName: "infoView"
            enabled: SwipeView.isCurrentItem
            contentHeight: Math.max(height, infoColumn.implicitHeight + 32)
            bottomMargin: AppShell.snackBar.coverHeight
            boundsBehavior: Flickable.DragAndOvershootBounds
            ColumnLayout {
                id: infoColumn
                x: (infoView.width - width) / 2
                y: 16
                width: page.columnWidth
                spacing: 0
                Repeater {
                    model: NetworkLogViewModel.infoRows
                    delegate: InfoRow {
                        Layout.fillWidth: true
                    }
                }
                Flow {
                    id: infoButtons
                    Layout.topMargin: 20
                    Layout.bottomMargin: 10
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 10
                    AppButton {
                        objectName: "copyInfoButton"
                        text: Tr.catalog.text("copy")
                        onClicked: NetworkLogViewModel.copyNetworkInfo()
                    }
                    AppButton {
                        objectName: "resetButton"
                        text: Tr.catalog.text("reset")
                        fillColor: Theme.error
                        labelColor: Theme.onError
                        onClicked: NetworkLogViewModel.confirmResetSettings()
                    }
                }
            }
        }
    }
}
