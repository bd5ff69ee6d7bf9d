import QtQuick
import Vistafold

// A language's two-letter code on a 32 × 32 primary badge.
Rectangle {
    id: badge
    property string code

    implicitWidth: 32
    implicitHeight: 32
    radius: 10
    color: Theme.primary

    Text {
        anchors.centerIn: parent
        text: badge.code
        color: Theme.onPrimary
        font.pixelSize: badge.code.length === 1 ? 17.92 : 12.8
        font.weight: Font.Bold
        lineHeight: 1
    }
}
