import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The application's root view. Until the home page exists, a plain page
// stands in for it and starts the application services after its first frame.
Item {
    id: root
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Material.backgroundColor
    }

    PlainLabel {
        anchors.centerIn: parent
        text: "Vistafold"
        font.pixelSize: 24
    }

    AppShortcuts {}

    Component.onCompleted: AppShell.homePageReady()
}
