import QtQuick
import Vistafold

// One photo of the preview, letterboxed on black: its thumbnail at 512 and,
// over it, its large preview at 1280 fading in over 180 ms once decoded (at
// once when it already was), both contained so that the bars beside the
// photo stay plain black; the slide's "cannot be shown" mark with the
// photo's name over the thumbnail when the preview cannot be had.
Rectangle {
    id: slide
    // The photo's index in show order, as text (the slide's identity).
    required property string modelData
    // The page's model, given by the preview.
    required property RemoteControlModel screenModel
    readonly property int itemIndex: parseInt(slide.modelData)

    anchors.fill: parent
    color: "black"

    GalleryThumbnail {
        objectName: "remoteSlideThumbnail"
        anchors.fill: parent
        itemKey: slide.screenModel.itemKeyOf(slide.itemIndex, slide.screenModel.itemsRevision)
        thumbnailSize: 512
        fit: Image.PreserveAspectFit
        background: "black"
        placeholderOnError: false
        fadeIn: false
    }

    RemoteSlideModel {
        id: picture
        screen: slide.screenModel
        itemIndex: slide.itemIndex
        itemsRevision: slide.screenModel.itemsRevision
    }

    Image {
        id: preview
        objectName: "remotePreviewImage"
        anchors.fill: parent
        source: picture.source
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        asynchronous: false
        cache: false
        opacity: 0
        property bool fadeIn: false

        onStatusChanged: {
            if (preview.status === Image.Ready) {
                preview.fadeIn = true;
                preview.opacity = 1;
            }
        }
        Component.onCompleted: {
            if (preview.status === Image.Ready)
                preview.opacity = 1;
        }

        Behavior on opacity {
            enabled: preview.fadeIn
            NumberAnimation {
                duration: 180
            }
        }
    }

    SlideUnavailable {
        objectName: "remoteSlideUnavailable"
        anchors.fill: parent
        visible: picture.failed
        name: slide.screenModel.displayNameOf(slide.itemIndex, slide.screenModel.itemsRevision)
    }
}
