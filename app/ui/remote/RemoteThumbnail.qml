import QtQuick
import Vistafold

// The picture of one position of the remote control's thumbnail strip: the
// photo standing there in the current order.
Item {
    id: thumb
    property int position: 0
    property real radius: 0

    GalleryThumbnail {
        anchors.fill: parent
        radius: thumb.radius
        itemKey: RemoteControlModel.itemKeyAt(thumb.position, RemoteControlModel.orderRevision, RemoteControlModel.itemsRevision)
        thumbnailSize: 256
    }
}
