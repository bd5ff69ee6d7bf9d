pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The full-screen preview of the working selection over a translucent
// black, opened by a tap on a photo of the panel. It pages through its own
// copy of the photos, zooms, shows a photo's file information and removes
// photos. The barrier does not close it; Close, Escape, Backspace, a
// vertical swipe beyond 10 % or removing the last photo do.
Popup {
    id: viewer
    objectName: "selectionPreview"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    visible: SelectionPreviewModel.open
    onClosed: SelectionPreviewModel.close()
    Material.theme: Material.Dark

    background: Rectangle {
        color: Qt.rgba(0, 0, 0, (Theme.dark ? 115 : 138) / 255)
    }
    Overlay.modal: Item {}

    function go(index) {
        if (index >= 0)
            pager.currentIndex = index;
    }

    Connections {
        target: SelectionPreviewModel
        function onJumpRequested(index) {
            pager.highlightMoveDuration = 0;
            pager.currentIndex = index;
            pager.positionViewAtIndex(index, ListView.Beginning);
            pager.highlightMoveDuration = 500;
        }
        function onOpenChanged() {
            if (SelectionPreviewModel.open)
                viewer.showOpenedPage();
        }
    }
    // Made by its first opening: it starts on the page asked for.
    Component.onCompleted: {
        if (SelectionPreviewModel.open)
            showOpenedPage();
    }

    // The page the opening asked for, at once, with the keys' focus.
    function showOpenedPage() {
        pager.highlightMoveDuration = 0;
        pager.currentIndex = SelectionPreviewModel.pageIndex;
        pager.positionViewAtIndex(SelectionPreviewModel.pageIndex, ListView.Beginning);
        pager.highlightMoveDuration = 500;
        keys.forceActiveFocus();
    }

    FocusScope {
        id: keys
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => {
            const info = event.key === Qt.Key_I && (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier));
            if (event.key === Qt.Key_Left)
                viewer.go(SelectionPreviewModel.previousTarget());
            else if (event.key === Qt.Key_Right)
                viewer.go(SelectionPreviewModel.nextTarget());
            else if (event.key === Qt.Key_Delete)
                SelectionPreviewModel.removeCurrent();
            else if (info)
                viewer.openInfo();
            else if (event.key === Qt.Key_Escape || event.key === Qt.Key_Backspace)
                SelectionPreviewModel.close();
            else
                return;
            event.accepted = true;
        }

        Item {
            id: dismissible
            objectName: "photo-preview-dismissible"
            width: parent.width
            height: parent.height

            ListView {
                id: pager
                objectName: "previewPager"
                anchors.fill: parent
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                highlightMoveDuration: 500
                boundsBehavior: Flickable.StopAtBounds
                interactive: SelectionPreviewModel.pagingEnabled
                model: SelectionPreviewModel.keys
                clip: true
                onCurrentIndexChanged: SelectionPreviewModel.setPageIndex(pager.currentIndex)
                delegate: PreviewPhoto {
                    width: pager.width
                    height: pager.height
                    onScaleReported: reported => SelectionPreviewModel.reportScale(reported)
                }
            }

            DragHandler {
                id: swipe
                target: dismissible
                enabled: SelectionPreviewModel.swipeDismissEnabled
                xAxis.enabled: false
                onActiveChanged: {
                    if (swipe.active)
                        return;
                    if (Math.abs(dismissible.y) > viewer.height * 0.1)
                        SelectionPreviewModel.close();
                    dismissible.y = 0;
                }
            }
        }

        OverlayRoundButton {
            objectName: "previousButton"
            visible: SelectionPreviewModel.showArrows
            enabled: SelectionPreviewModel.canPrevious
            iconName: Theme.rightToLeft ? "chevron_right" : "chevron_left"
            // At the edge the photos come from: the right when reading right
            // to left, each arrow pointing outwards.
            x: Theme.rightToLeft ? parent.width - width - 16 : 16
            anchors.verticalCenter: parent.verticalCenter
            onClicked: viewer.go(SelectionPreviewModel.previousTarget())
        }
        OverlayRoundButton {
            objectName: "nextButton"
            visible: SelectionPreviewModel.showArrows
            enabled: SelectionPreviewModel.canNext
            iconName: Theme.rightToLeft ? "chevron_left" : "chevron_right"
            x: Theme.rightToLeft ? 16 : parent.width - width - 16
            anchors.verticalCenter: parent.verticalCenter
            onClicked: viewer.go(SelectionPreviewModel.nextTarget())
        }

        RowLayout {
            id: topBar
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width
            spacing: 4

            AppToolButton {
                objectName: "previewClose"
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
                contentItem: ShadowedIcon {
                    name: "close"
                }
                ToolTip.visible: hovered
                ToolTip.text: Tr.catalog.text("close")
                onClicked: SelectionPreviewModel.close()
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                Label {
                    x: 1
                    y: 1
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: 1
                    anchors.verticalCenterOffset: 1
                    text: SelectionPreviewModel.counterText
                    font: Theme.titleMedium
                    color: Qt.rgba(0, 0, 0, 0.6)
                }
                Label {
                    objectName: "previewCounter"
                    anchors.centerIn: parent
                    text: SelectionPreviewModel.counterText
                    font: Theme.titleMedium
                    color: "white"
                }
            }
            AppToolButton {
                id: menuButton
                objectName: "previewMenuButton"
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
                padding: 8
                contentItem: ShadowedIcon {
                    name: "more_vert"
                }
                ToolTip.visible: hovered
                ToolTip.text: Tr.catalog.text("menu")
                onClicked: menu.open()

                Menu {
                    id: menu
                    objectName: "previewMenu"
                    y: menuButton.height
                    Material.theme: Theme.dark ? Material.Dark : Material.Light
                    background: Rectangle {
                        implicitWidth: 200
                        radius: 4
                        color: Theme.surfaceContainer
                    }
                    MenuItem {
                        id: infoEntry
                        background: StateLayerBackground {
                            control: infoEntry
                        }
                        text: Tr.catalog.text("fileInfo")
                        contentItem: Row {
                            spacing: 12
                            AppIcon {
                                name: "info"
                                color: Theme.onSurface
                            }
                            Label {
                                text: Tr.catalog.text("fileInfo")
                                color: Theme.onSurface
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        onTriggered: viewer.openInfo()
                    }
                    MenuItem {
                        id: deleteEntry
                        background: StateLayerBackground {
                            control: deleteEntry
                        }
                        text: Tr.catalog.text("delete")
                        contentItem: Row {
                            spacing: 12
                            AppIcon {
                                name: "delete"
                                color: Theme.onSurface
                            }
                            Label {
                                text: Tr.catalog.text("delete")
                                color: Theme.onSurface
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        onTriggered: SelectionPreviewModel.removeCurrent()
                    }
                }
            }
        }
    }

    // The file information is made for each opening, so that no closed
    // dialog lingers in the window.
    function openInfo() {
        SelectionPreviewModel.loadInfo();
        infoDialog.createObject(Overlay.overlay);
    }

    Component {
        id: infoDialog
        PhotoInfoDialog {
            Overlay.modal: Item {}
            onClosed: destroy()
            Component.onCompleted: open()
        }
    }
}
