import QtQuick
import Vistafold

// A thumbnail of the incoming show's strip: the source's thumbnail of the
// item, covering the frame; a dark square while it loads or when none came.
Rectangle {
    id: thumb
    property QtObject thumbnailContext
    readonly property SlideshowScreenModel screenModel: thumb.thumbnailContext as SlideshowScreenModel
    property int position: 0

    color: Qt.rgba(0, 0, 0, 0.45)

    SessionThumbnailModel {
        id: picture
        opaqueId: thumb.screenModel.opaqueId(thumb.screenModel.itemAtPosition(thumb.position))
    }

    Image {
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        cache: false
        source: picture.source
        visible: picture.source.length > 0
    }
}
