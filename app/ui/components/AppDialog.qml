import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vistafold

// A bottom dialog: the panel along the parent's bottom edge, centred, in a
// modal sheet. Destructive dialogs sit on errorContainer. It closes with
// `finish(value)`; a tap outside the panel or Escape closes it with no
// value. `done` tells the result once it has closed. In a window too low
// for it the panel keeps 48 clear at the top and scrolls, with a scroll bar
// shown.
Popup {
    id: dialog
    property string title
    property string message
    property real maxWidth: 640
    property bool destructive: false
    property real panelPadding: 16
    property real bottomPanelPadding: 16
    property var result
    default property alias content: panel.content

    signal done(var result)

    function finish(value) {
        dialog.result = value;
        dialog.close();
    }

    // A popup takes no Material colours from its parent item: the theme's own.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surfaceContainer
    Material.foreground: Theme.onSurface
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: Math.min(dialog.parent ? dialog.parent.width : dialog.maxWidth, dialog.maxWidth)
    x: dialog.parent ? (dialog.parent.width - dialog.width) / 2 : 0
    y: dialog.parent ? dialog.parent.height - dialog.height : 0
    height: Math.min(dialog.implicitHeight, dialog.parent ? dialog.parent.height - 48 : dialog.implicitHeight)
    background: null
    onClosed: dialog.done(dialog.result)

    // The Material 3 scrim.
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.32)
    }

    Flickable {
        id: scroller
        objectName: "dialogScroll"
        anchors.fill: parent
        implicitWidth: panel.implicitWidth
        implicitHeight: panel.implicitHeight
        contentWidth: width
        contentHeight: panel.height
        clip: scroller.contentHeight > scroller.height
        boundsBehavior: Flickable.StopAtBounds
        interactive: scroller.contentHeight > scroller.height
        // Popups sit outside the root view: mirror them here.
        LayoutMirroring.enabled: Theme.rightToLeft
        LayoutMirroring.childrenInherit: true
        ScrollBar.vertical: ScrollBar {
            objectName: "dialogScrollBar"
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        AppDialogPanel {
            id: panel
            objectName: "dialogPanel"
            width: scroller.width
            height: Math.max(panel.implicitHeight, scroller.height)
            title: dialog.title
            message: dialog.message
            maxWidth: dialog.maxWidth
            panelPadding: dialog.panelPadding
            bottomPanelPadding: dialog.bottomPanelPadding
            color: dialog.destructive ? Theme.errorContainer : Theme.surfaceContainerLow
            titleColor: dialog.destructive ? Theme.onErrorContainer : Theme.onSurface
        }
    }
}
