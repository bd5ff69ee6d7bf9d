import QtQuick
import Vistafold

// A thumbnail of the local show's strip: the photo's gallery thumbnail at
// 256, covering the frame.
GalleryThumbnail {
    id: thumb
    property QtObject thumbnailContext
    readonly property SlideshowScreenModel screenModel: thumb.thumbnailContext as SlideshowScreenModel
    property int position: 0

    itemKey: thumb.screenModel.itemKey(thumb.screenModel.itemAtPosition(thumb.position))
    thumbnailSize: 256
}
