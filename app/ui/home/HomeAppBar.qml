import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The compact layout's transparent app bar: the menu button, the current
// destination's title and the settings button (the server restart while
// the server is not running).
Item {
    id: bar

    signal menuClicked
    signal settingsClicked

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 4

        AppToolButton {
            objectName: "menuButton"
            ToolTip.visible: hovered
            ToolTip.text: Tr.catalog.text("menu")
            Accessible.name: Tr.catalog.text("menu")
            contentItem: AppIcon {
                name: Icons.menu
            }
            onClicked: bar.menuClicked()
        }

        Text {
            Layout.fillWidth: true
            text: Tr.catalog.text(["show", "recent", "devices", "settings", "about"][HomeViewModel.currentTab])
            color: Theme.onSurface
            font: Theme.titleLarge
            elide: Text.ElideRight
        }

        AppToolButton {
            objectName: HomeViewModel.showServerEntry ? "restartServerButton" : "settingsButton"
            readonly property string tip: HomeViewModel.showServerEntry ? Tr.catalog.text("restartServerLabel") : Tr.catalog.text("settings")
            ToolTip.visible: hovered
            ToolTip.text: tip
            Accessible.name: tip
            contentItem: AppIcon {
                name: HomeViewModel.showServerEntry ? Icons.restartServer : Icons.settings
                color: HomeViewModel.showServerEntry ? Theme.error : Theme.onSurface
            }
            onClicked: {
                if (HomeViewModel.showServerEntry)
                    HomeViewModel.confirmAndStartServer();
                else
                    bar.settingsClicked();
            }
        }
    }
}
