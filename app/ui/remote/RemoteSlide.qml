import QtQuick
import Vistafold

// One photo of the preview, letterboxed on black: its thumbnail at 512 and,
// over it, its large preview fading in over 180 ms once decoded (at once
// when it already was); an error icon over the thumbnail when the preview
// cannot be read.
Rectangle {
    id: slide
    // The photo's index in show order, as text (the slide's identity).
    required property string modelData
    readonly property int itemIndex: parseInt(slide.modelData)

    anchors.fill: parent
    color: "black"

    GalleryThumbnail {
        anchors.fill: parent
        itemKey: RemoteControl.itemKeyOf(slide.itemIndex)
        thumbnailSize: 512
    }

    Image {
        id: preview
        objectName: "remotePreviewImage"
        anchors.fill: parent
        source: RemoteControl.previewSourceOf(slide.itemIndex)
        sourceSize.width: 1280
        sourceSize.height: 1280
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        autoTransform: true
        cache: true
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

    AppIcon {
        anchors.centerIn: parent
        visible: preview.status === Image.Error
        name: Icons.imageError
        size: 40
        color: "white"
    }
}
