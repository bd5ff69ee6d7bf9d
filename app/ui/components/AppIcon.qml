import QtQuick
import Vistafold

// An icon of the Material Icons font, by its ligature name (`Icons.close`).
Text {
    id: icon
    property string name
    property real size: 24

    text: icon.name
    textFormat: Text.PlainText
    font.family: Icons.family
    font.pixelSize: icon.size
    color: Theme.onSurface
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
