import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// A centred form dialog on surfaceContainer: the title and the content each
// at most 372 wide, the actions in a row at the bottom end. In a window too
// low for it the dialog keeps 24 from the window's top and bottom and its
// content scrolls between the title and the actions, with a scroll bar
// shown, so the actions stay in view. It closes with `finish(value)`; a tap
// outside or Escape closes it with no value. `done` tells the result once
// it has closed.
Popup {
    id: dialog
    property string title
    // The title's lines at most; one line ends in an ellipsis.
    property int titleLines: 3
    property var result
    default property alias content: contentColumn.data
    property alias actions: actionRow.data
    // Items at the end of the title row (a button beside the title), or the
    // whole row when the title is empty.
    property alias titleItems: titleExtras.data
    readonly property real formWidth: Math.min(372, (dialog.parent ? dialog.parent.width : 420) - 48 - dialog.leftPadding - dialog.rightPadding)
    readonly property real edgeMargin: 24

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
    anchors.centerIn: parent
    height: Math.min(dialog.implicitHeight, (dialog.parent ? dialog.parent.height : dialog.implicitHeight) - 2 * dialog.edgeMargin)
    padding: 24
    bottomPadding: 16
    onClosed: dialog.done(dialog.result)

    // The Material 3 scrim.
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.32)
    }

    background: Rectangle {
        color: Theme.surfaceContainer
        radius: 28
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16
        // Popups sit outside the root view: mirror them here.
        LayoutMirroring.enabled: Theme.rightToLeft
        LayoutMirroring.childrenInherit: true

        RowLayout {
            visible: dialog.title.length > 0 || titleExtras.children.length > 0
            Layout.preferredWidth: dialog.formWidth
            spacing: 4
            PlainLabel {
                objectName: "dialogTitle"
                visible: dialog.title.length > 0
                Layout.fillWidth: true
                text: dialog.title
                color: Theme.onSurface
                font: Theme.headlineSmall
                wrapMode: dialog.titleLines > 1 ? Text.Wrap : Text.NoWrap
                maximumLineCount: dialog.titleLines
                elide: Text.ElideRight
            }
            RowLayout {
                id: titleExtras
                visible: titleExtras.children.length > 0
                Layout.fillWidth: !dialog.title.length
                spacing: 4
            }
        }
        // The content scrolls when the dialog is lower than it; the scroll
        // bar stands in the dialog's end padding, beside the content.
        Item {
            Layout.preferredWidth: dialog.formWidth
            Layout.preferredHeight: contentColumn.implicitHeight
            Layout.minimumHeight: Math.min(contentColumn.implicitHeight, 48)
            Layout.fillHeight: true

            Flickable {
                id: scroller
                objectName: "dialogScroll"
                anchors.fill: parent
                contentWidth: width
                contentHeight: contentColumn.implicitHeight
                clip: scroller.contentHeight > scroller.height
                boundsBehavior: Flickable.StopAtBounds
                interactive: scroller.contentHeight > scroller.height
                ScrollBar.vertical: scrollBar

                ColumnLayout {
                    id: contentColumn
                    width: scroller.width
                    spacing: 8
                }
            }
            ScrollBar {
                id: scrollBar
                objectName: "dialogScrollBar"
                anchors.top: scroller.top
                anchors.bottom: scroller.bottom
                anchors.left: scroller.right
                anchors.leftMargin: Math.max(0, (dialog.rightPadding - scrollBar.width) / 2)
                policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
        }
        RowLayout {
            id: actionRow
            Layout.alignment: Qt.AlignRight
            spacing: 8
        }
    }
}
