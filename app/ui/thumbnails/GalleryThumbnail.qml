import QtQuick
import Vistafold

// The thumbnail of one gallery item, covering its own width and height; it
// shows the placeholder colour until a picture is drawn.
Rectangle {
    property string itemKey
    property int thumbnailSize: 256

    color: Theme.surfaceVariant
    border.width: 1
    border.color: Theme.surface
}
