import QtQuick
import Vistafold

// What a thumbnail shows when its photo cannot be shown: the slide's mark
// (SlideUnavailable) at thumbnail size, the image-error icon in white at
// 54 % on black, so that a photo that cannot be shown looks the same in
// every strip, grid and list as on the show.
Rectangle {
    id: placeholder
    color: "black"

    AppIcon {
        anchors.centerIn: parent
        name: Icons.imageError
        size: ThumbnailService.placeholderIconSize(placeholder.width, placeholder.height)
        color: Qt.rgba(1, 1, 1, 0.54)
    }
}
