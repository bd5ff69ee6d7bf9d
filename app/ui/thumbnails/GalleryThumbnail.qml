import QtQuick
import QtQuick.Window
import Vistafold

// One photo of the gallery at thumbnail size, from the thumbnail cache:
// `GalleryThumbnail { itemKey: <galleryItemKey>; thumbnailSize: <logical
// px of the longer side> }` filling its own box (cover unless told). A
// cached thumbnail is drawn in the first frame at full opacity; one still
// loading shows a plain box, one that cannot be had the placeholder.
Item {
    id: thumbnail
    property string itemKey
    property real thumbnailSize: 128
    property int fit: Image.PreserveAspectCrop
    property bool placeholderOnError: true
    property bool fadeIn: true
    property bool shadow: false
    property color background: Theme.elevatedSurface
    // The hero tag this photo carries ("show-selection:" + key in the panel).
    property string heroTag
    readonly property bool loaded: picture.status === Image.Ready
    readonly property bool failed: source.failed || picture.status === Image.Error

    ThumbnailSource {
        id: source
        itemKey: thumbnail.itemKey
        decodeSize: Thumbnails.decodeSize(thumbnail.thumbnailSize, thumbnail.Screen.devicePixelRatio)
    }

    Rectangle {
        id: box
        anchors.fill: parent
        visible: !thumbnail.loaded && !(thumbnail.failed && thumbnail.placeholderOnError)
        color: thumbnail.background
    }

    ThumbnailPlaceholder {
        anchors.fill: parent
        visible: thumbnail.failed && thumbnail.placeholderOnError
    }

    Item {
        id: frame
        visible: thumbnail.loaded
        opacity: !thumbnail.fadeIn || source.immediate ? 1 : (thumbnail.loaded ? 1 : 0)
        width: picture.paintedWidth
        height: picture.paintedHeight
        anchors.centerIn: parent
        Behavior on opacity {
            enabled: thumbnail.fadeIn && !source.immediate
            NumberAnimation {
                duration: 350
            }
        }

        ThumbnailShadow {
            anchors.fill: parent
            visible: thumbnail.shadow
        }
        Rectangle {
            anchors.fill: parent
            visible: thumbnail.shadow
            color: Theme.elevatedSurface
        }
    }

    Image {
        id: picture
        anchors.fill: parent
        opacity: frame.opacity
        visible: thumbnail.loaded
        source: source.source
        asynchronous: false
        cache: true
        smooth: true
        fillMode: thumbnail.fit
        clip: thumbnail.fit === Image.PreserveAspectCrop
    }
}
