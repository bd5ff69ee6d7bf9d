import QtQuick
import Vistafold

// A thumbnail of the incoming show's strip: the source's thumbnail of the
// photo at its show position (the shuffled order while shuffled), covering
// the frame; a dark square while it loads or when none came.
Rectangle {
    id: thumb
    property QtObject thumbnailContext
    readonly property SlideshowScreenModel screenModel: thumb.thumbnailContext as SlideshowScreenModel
    property int position: 0

    color: Qt.rgba(0, 0, 0, 0.45)

    SessionThumbnailModel {
        id: picture
        opaqueId: thumb.screenModel.keyAtPosition(thumb.position, thumb.screenModel.contentRevision)
    }

    RoundedImage {
        anchors.fill: parent
        radius: thumb.radius
        source: picture.source
        visible: picture.source.length > 0
    }
    ThumbnailPlaceholder {
        anchors.fill: parent
        radius: thumb.radius
        visible: picture.failed
    }
}
