import QtQuick
import Vistafold

// What a thumbnail shows when its photo cannot be read: the broken-image
// icon in the error colour on the surface container (or `background`).
Rectangle {
    id: placeholder
    property color background: Theme.surfaceContainer

    color: placeholder.background

    AppIcon {
        anchors.centerIn: parent
        name: "broken_image"
        size: ThumbnailService.placeholderIconSize(placeholder.width, placeholder.height)
        color: Theme.error
    }
}
