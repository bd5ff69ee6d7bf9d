import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The floating toolbar of the selection mode: cancel, the count, open in
// show, pin or unpin, delete and the menu with select all and invert. It
// slides up and fades in when the mode starts and leaves the same way; the
// count it shows stays frozen while it leaves.
Item {
    id: toolbar
    property bool selectionMode: false
    property int selectedCount: 0
    property int visibleCount: 0
    property bool allSelectedPinned: false
    property int shownCount: 0
    readonly property color foreground: Theme.dark ? Theme.onPrimaryContainer : Theme.onPrimary

    signal cancel
    signal openInShow
    signal togglePin
    signal selectAll
    signal invert
    signal deleteSelected

    function iconColor(enabled) {
        return Qt.rgba(toolbar.foreground.r, toolbar.foreground.g, toolbar.foreground.b, (enabled ? 205 : 80) / 255);
    }

    height: 56
    enabled: toolbar.selectionMode
    opacity: toolbar.selectionMode ? 1 : 0
    visible: opacity > 0
    transform: Translate {
        y: toolbar.selectionMode ? 0 : toolbar.height * 0.3
        Behavior on y {
            NumberAnimation {
                duration: 350
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.215, 0.61, 0.355, 1, 1, 1]
            }
        }
    }
    Behavior on opacity {
        NumberAnimation {
            duration: 350
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.215, 0.61, 0.355, 1, 1, 1]
        }
    }

    Binding {
        target: toolbar
        property: "shownCount"
        value: toolbar.selectedCount
        when: toolbar.selectionMode
        restoreMode: Binding.RestoreNone
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.dark ? Theme.primaryContainer : Theme.primary
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4

        ToolbarButton {
            objectName: "cancelSelectionButton"
            iconName: "close"
            tip: Tr.catalog.text("cancel")
            iconColor: toolbar.iconColor(true)
            onClicked: toolbar.cancel()
        }
        Text {
            objectName: "selectionCount"
            width: parent.width - 5 * 48
            height: parent.height
            leftPadding: 8
            verticalAlignment: Text.AlignVCenter
            text: toolbar.shownCount
            color: toolbar.foreground
            font: Theme.titleMedium
        }
        ToolbarButton {
            objectName: "openInShowButton"
            iconName: "slideshow"
            tip: Tr.catalog.text("openInShow")
            enabled: toolbar.selectedCount > 0
            iconColor: toolbar.iconColor(enabled)
            onClicked: toolbar.openInShow()
        }
        ToolbarButton {
            objectName: "pinSelectedButton"
            iconName: "push_pin"
            struck: toolbar.allSelectedPinned
            tip: toolbar.allSelectedPinned ? Tr.catalog.text("unpin") : Tr.catalog.text("pin")
            enabled: toolbar.selectedCount > 0
            iconColor: toolbar.iconColor(enabled)
            onClicked: toolbar.togglePin()
        }
        ToolbarButton {
            objectName: "deleteSelectedButton"
            iconName: "delete"
            tip: Tr.catalog.text("delete")
            enabled: toolbar.selectedCount > 0
            iconColor: toolbar.iconColor(enabled)
            onClicked: toolbar.deleteSelected()
        }
        ToolbarButton {
            id: menuButton
            objectName: "selectionMenuButton"
            iconName: "more_vert"
            tip: Tr.catalog.text("menu")
            iconColor: toolbar.iconColor(true)
            onClicked: selectionMenu.open()

            Menu {
                id: selectionMenu
                objectName: "selectionMenu"
                // Kept inside the window when the toolbar reaches its edge.
                margins: 8
                y: -108
                background: Rectangle {
                    implicitWidth: 200
                    radius: 8
                    color: Theme.surfaceContainer
                }
                AlbumMenuItem {
                    objectName: "selectAllItem"
                    text: Tr.catalog.text("selectAll")
                    enabled: toolbar.selectedCount < toolbar.visibleCount
                    onTriggered: toolbar.selectAll()
                }
                AlbumMenuItem {
                    objectName: "invertItem"
                    text: Tr.catalog.text("invertSelection")
                    onTriggered: toolbar.invert()
                }
            }
        }
    }
}
