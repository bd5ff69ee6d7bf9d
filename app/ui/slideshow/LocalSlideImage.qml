import QtQuick
import Vistafold

// A photo of a local show: its 512 thumbnail on black below, contained in
// the whole slide as the picture will be, the picture at the display edge
// above, fading in over 180 ms once it is ready (at once when it was ready
// before the slide showed), and the slide's "cannot be shown" mark with the
// photo's name when the picture cannot be had (over the thumbnail when that
// could be read).
Rectangle {
    id: slide
    required property SlideshowScreenModel screenModel
    property int item: 0
    property int position: 0

    color: "black"

    LocalSlideModel {
        id: picture
        screen: slide.screenModel
        item: slide.item
        position: slide.position
        displayEdge: slide.screenModel.displayEdge
    }

    // Covered once the picture is there: not drawn then.
    GalleryThumbnail {
        visible: photo.status !== Image.Ready || photo.opacity < 1
        anchors.fill: parent
        itemKey: slide.screenModel.itemKey(slide.item)
        thumbnailSize: 512
        fit: Image.PreserveAspectFit
        background: "black"
        placeholderOnError: false
        fadeIn: false
    }

    Image {
        id: photo
        objectName: "slidePhoto"
        anchors.fill: parent
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        cache: false
        asynchronous: false
        source: picture.source
        opacity: 0
        states: State {
            name: "shown"
            when: photo.status === Image.Ready
            PropertyChanges {
                photo.opacity: 1
            }
        }
        // A slide not on screen yet (the show's screen waits for its full
        // screen geometry) shows a picture ready by then at once.
        transitions: Transition {
            enabled: slide.visible
            NumberAnimation {
                property: "opacity"
                duration: 180
            }
        }
        onStatusChanged: {
            if (photo.status === Image.Ready)
                picture.pictureShown();
        }
    }

    SlideUnavailable {
        objectName: "slideError"
        anchors.fill: parent
        visible: picture.failed
        name: picture.name
    }
}
