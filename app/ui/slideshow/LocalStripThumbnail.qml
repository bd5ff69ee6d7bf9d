import QtQuick
import Vistafold

// A thumbnail of the local show's strip: the gallery thumbnail at 256 of
// the photo at its show position (the shuffled order while shuffled),
// covering the frame.
GalleryThumbnail {
    id: thumb
    property QtObject thumbnailContext
    readonly property SlideshowScreenModel screenModel: thumb.thumbnailContext as SlideshowScreenModel
    property int position: 0

    itemKey: thumb.screenModel.keyAtPosition(thumb.position, thumb.screenModel.contentRevision)
    thumbnailSize: 256
}
