import QtQuick
import Vistafold

// A rounded bar the size of a text that is not drawn: the stand-in for a
// line of an example card.
Rectangle {
    id: bar
    property string text
    property real fontSize: Theme.bodyMedium.pixelSize
    property real maximumWidth: bar.implicitWidth

    radius: 5
    implicitWidth: label.implicitWidth + 10
    implicitHeight: label.implicitHeight
    width: Math.min(bar.implicitWidth, bar.maximumWidth)

    Text {
        id: label
        x: 5
        width: bar.width - 10
        text: bar.text
        textFormat: Text.PlainText
        font.pixelSize: bar.fontSize
        color: "transparent"
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
