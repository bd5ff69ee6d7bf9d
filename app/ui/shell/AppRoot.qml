import QtQuick
import QtQuick.Controls.Material

// The application's root view. Until the home page exists, a plain page
// stands in for it and starts the application services after its first frame.
Item {
    id: root
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Material.backgroundColor
    }

    Label {
        anchors.centerIn: parent
        text: "Vistafold"
        textFormat: Text.PlainText
        font.pixelSize: 24
    }

    Component.onCompleted: appShell.homePageReady()
}
