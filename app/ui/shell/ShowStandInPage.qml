import QtQuick
import Vistafold

// What a running show shows until the slideshow screen exists: a black page
// with the product name and the show's position. Leaving it leaves the show
// running.
Rectangle {
    id: page
    property bool incoming: true

    color: "black"

    Column {
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Vistafold"
            color: "white"
            opacity: 0.6
            font: Theme.headlineSmall
        }
        Text {
            objectName: "showPosition"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: ShowStandIn.itemCount > 0
            text: ShowStandIn.position + " / " + ShowStandIn.itemCount
            color: "white"
            opacity: 0.6
            font: Theme.titleMedium
        }
    }
}
