import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The first available photos of an album: none (a placeholder), one alone,
// two side by side, three as one on the left and two stacked on the right,
// four in two rows. While they are being found, a small progress ring.
// With a radius its top corners are rounded (the photos there round theirs).
Item {
    id: mosaic
    property bool pending: true
    property var keys: []
    readonly property int count: mosaic.pending ? 0 : Math.min(4, mosaic.keys.length)
    readonly property real halfWidth: mosaic.width / 2
    readonly property real halfHeight: mosaic.height / 2
    property real radius: 0

    Rectangle {
        anchors.fill: parent
        visible: mosaic.count === 0
        color: Qt.rgba(0, 0, 0, 0.12)
    }
    BusyIndicator {
        objectName: "mosaicProgress"
        anchors.centerIn: parent
        visible: mosaic.pending
        running: mosaic.pending
        width: 28
        height: 28
    }
    AppIcon {
        objectName: "mosaicPlaceholder"
        anchors.centerIn: parent
        visible: !mosaic.pending && mosaic.count === 0
        name: "photo_library"
        size: 52
        color: Theme.onSurfaceVariant
    }

    GalleryThumbnail {
        radius: mosaic.radius
        topRight: mosaic.count === 1
        bottomLeft: false
        bottomRight: false
        objectName: "mosaicPhoto"
        visible: mosaic.count >= 1
        x: 0
        y: 0
        width: mosaic.count === 1 ? mosaic.width : mosaic.halfWidth
        height: mosaic.count === 4 ? mosaic.halfHeight : mosaic.height
        itemKey: mosaic.count >= 1 ? mosaic.keys[0] : ""
        thumbnailSize: 256
    }
    GalleryThumbnail {
        radius: mosaic.radius
        topLeft: false
        bottomLeft: false
        bottomRight: false
        objectName: "mosaicPhoto"
        visible: mosaic.count >= 2
        x: mosaic.halfWidth
        y: 0
        width: mosaic.halfWidth
        height: mosaic.count === 2 ? mosaic.height : mosaic.halfHeight
        itemKey: mosaic.count >= 2 ? mosaic.keys[1] : ""
        thumbnailSize: 256
    }
    GalleryThumbnail {
        objectName: "mosaicPhoto"
        visible: mosaic.count >= 3
        x: mosaic.count === 3 ? mosaic.halfWidth : 0
        y: mosaic.halfHeight
        width: mosaic.halfWidth
        height: mosaic.halfHeight
        itemKey: mosaic.count >= 3 ? mosaic.keys[2] : ""
        thumbnailSize: 256
    }
    GalleryThumbnail {
        objectName: "mosaicPhoto"
        visible: mosaic.count >= 4
        x: mosaic.halfWidth
        y: mosaic.halfHeight
        width: mosaic.halfWidth
        height: mosaic.halfHeight
        itemKey: mosaic.count >= 4 ? mosaic.keys[3] : ""
        thumbnailSize: 256
    }
}
