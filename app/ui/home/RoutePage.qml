import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// Settings or about as a page of its own, below a bar with a back button.
Item {
    id: route
    required property string labelKey

    BackdropGradient {
        anchors.fill: parent
    }

    RowLayout {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56
        anchors.leftMargin: 4

        AppToolButton {
            objectName: "backButton"
            Accessible.name: Tr.catalog.text(route.labelKey)
            contentItem: AppIcon {
                name: Theme.rightToLeft ? "arrow_forward" : "arrow_back"
            }
            onClicked: route.StackView.view.pop()
        }

        Text {
            Layout.fillWidth: true
            text: Tr.catalog.text(route.labelKey)
            color: Theme.onSurface
            font: Theme.titleLarge
        }
    }

    Loader {
        objectName: "routeContent"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: route.labelKey === "about" ? aboutPage : settingsPage
    }
    Component {
        id: settingsPage
        SettingsPage {
            asRoute: true
        }
    }
    Component {
        id: aboutPage
        AboutPage {
            standAlone: true
        }
    }
}
