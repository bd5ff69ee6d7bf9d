import QtQuick
import Vistafold

// The thumbnail of a gallery item by its key, at a size in pixels.
Rectangle {
    property string itemKey
    property int thumbnailSize: 256

    color: Theme.surfaceVariant
}
