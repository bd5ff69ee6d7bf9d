import QtQuick
import Vistafold

// What a running show shows until the slideshow screen exists: a black page
// with the product name. Leaving it leaves the show running.
Rectangle {
    id: page
    property bool incoming: true

    color: "black"

    Text {
        anchors.centerIn: parent
        text: "Vistafold"
        color: "white"
        opacity: 0.6
        font: Theme.headlineSmall
    }
}
