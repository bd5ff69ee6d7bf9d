import QtQuick
import QtQuick.Window
import Vistafold

// One photo of the gallery at thumbnail size, from the thumbnail cache:
// `GalleryThumbnail { itemKey: <galleryItemKey>; thumbnailSize: <logical
// px of the longer side> }` filling its own box (cover unless told). A
// cached thumbnail is drawn in the first frame at full opacity; one still
// loading shows a plain box, one that cannot be had the placeholder. With
// a radius the photo is drawn with its corners rounded (each can be left
// square), which a clipping frame cannot do.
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
    property real radius: 0
    property bool topLeft: true
    property bool topRight: true
    property bool bottomLeft: true
    property bool bottomRight: true
    readonly property bool rounded: thumbnail.radius > 0
    // The box and the placeholder are rounded only when all corners are.
    readonly property real boxRadius: thumbnail.topLeft && thumbnail.topRight && thumbnail.bottomLeft && thumbnail.bottomRight ? thumbnail.radius : 0
    readonly property bool loaded: thumbnail.rounded ? roundedPicture.status === RoundedImage.Ready : picture.status === Image.Ready
    readonly property bool failed: source.failed || (thumbnail.rounded ? roundedPicture.status === RoundedImage.Error : picture.status === Image.Error)

    ThumbnailSource {
        id: source
        itemKey: thumbnail.itemKey
        decodeSize: ThumbnailService.decodeSize(thumbnail.thumbnailSize, thumbnail.Screen.devicePixelRatio)
    }

    Rectangle {
        id: box
        anchors.fill: parent
        radius: thumbnail.boxRadius
        visible: !thumbnail.loaded && !(thumbnail.failed && thumbnail.placeholderOnError)
        color: thumbnail.background
    }

    ThumbnailPlaceholder {
        anchors.fill: parent
        radius: thumbnail.boxRadius
        visible: thumbnail.failed && thumbnail.placeholderOnError
    }

    Item {
        id: frame
        visible: thumbnail.loaded
        opacity: !thumbnail.fadeIn || source.immediate ? 1 : (thumbnail.loaded ? 1 : 0)
        width: thumbnail.rounded ? roundedPicture.paintedWidth : picture.paintedWidth
        height: thumbnail.rounded ? roundedPicture.paintedHeight : picture.paintedHeight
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
            radius: thumbnail.boxRadius
            color: Theme.elevatedSurface
        }
    }

    Image {
        id: picture
        anchors.fill: parent
        opacity: frame.opacity
        visible: thumbnail.loaded && !thumbnail.rounded
        source: thumbnail.rounded ? "" : source.source
        asynchronous: false
        cache: true
        smooth: true
        fillMode: thumbnail.fit
        clip: thumbnail.fit === Image.PreserveAspectCrop
    }

    RoundedImage {
        id: roundedPicture
        anchors.fill: parent
        opacity: frame.opacity
        visible: thumbnail.loaded && thumbnail.rounded
        source: thumbnail.rounded ? source.source : ""
        cover: thumbnail.fit === Image.PreserveAspectCrop
        radius: thumbnail.radius
        topLeft: thumbnail.topLeft
        topRight: thumbnail.topRight
        bottomLeft: thumbnail.bottomLeft
        bottomRight: thumbnail.bottomRight
    }
}
