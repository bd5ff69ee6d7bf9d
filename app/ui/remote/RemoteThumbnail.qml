import QtQuick
import Vistafold

// The picture of one position of the remote control's thumbnail strip: the
// photo standing there in the current order. The page's model comes as the
// strip's thumbnail context.
Item {
    id: thumb
    property QtObject thumbnailContext
    readonly property RemoteControlModel screenModel: thumb.thumbnailContext as RemoteControlModel
    property int position: 0
    property real radius: 0

    GalleryThumbnail {
        anchors.fill: parent
        radius: thumb.radius
        itemKey: thumb.screenModel.itemKeyAt(thumb.position, thumb.screenModel.orderRevision, thumb.screenModel.itemsRevision)
        thumbnailSize: 256
    }
}
