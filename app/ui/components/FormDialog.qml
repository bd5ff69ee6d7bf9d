import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// A centred form dialog on surfaceContainer: the title and the content each
// at most 372 wide, the actions in a row at the bottom end. It closes with
// `finish(value)`; a tap outside or Escape closes it with no value. `done`
// tells the result once it has closed.
Popup {
    id: dialog
    property string title
    property var result
    default property alias content: contentColumn.data
    property alias actions: actionRow.data
    readonly property real formWidth: Math.min(372, (dialog.parent ? dialog.parent.width : 420) - 48 - dialog.leftPadding - dialog.rightPadding)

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

        PlainLabel {
            objectName: "dialogTitle"
            visible: dialog.title.length > 0
            Layout.preferredWidth: dialog.formWidth
            text: dialog.title
            color: Theme.onSurface
            font: Theme.headlineSmall
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        ColumnLayout {
            id: contentColumn
            Layout.preferredWidth: dialog.formWidth
            spacing: 8
        }
        RowLayout {
            id: actionRow
            Layout.alignment: Qt.AlignRight
            spacing: 8
        }
    }
}
