import QtQuick
import QtQuick.Window
import Vistafold

// One page of the preview: the photo fitted into the page, zoomable by a
// pinch, the wheel with Ctrl, or a double tap (2× about the tapped point,
// again back to rest), and moved by a drag while zoomed. The page reports
// its scale when a gesture ends, draws nothing outside itself, and is back
// at rest whenever another page is the current one.
Item {
    id: page
    objectName: "previewPage" + page.index
    required property int index
    required property string modelData
    property real zoomScale: 1
    property real tx: 0
    property real ty: 0
    readonly property bool current: SelectionPreviewModel.pageIndex === page.index
    // The photo's painted rectangle on the unscaled page, which a zoomed
    // photo keeps covering the page with: the preview picture's once it is
    // there, else the box the photo is fitted into.
    readonly property rect photoRect: picture.status === Image.Ready ? Qt.rect(photo.x + (photo.width - picture.paintedWidth) / 2, photo.y + (photo.height - picture.paintedHeight) / 2, picture.paintedWidth, picture.paintedHeight) : Qt.rect(photo.x, photo.y, photo.width, photo.height)

    signal scaleReported(real reported)

    clip: true
    onCurrentChanged: {
        if (!page.current)
            page.rest();
    }

    function rest() {
        zoom.stop();
        page.zoomScale = 1;
        page.tx = 0;
        page.ty = 0;
    }

    function apply(target) {
        page.zoomScale = target.scale;
        page.tx = target.x;
        page.ty = target.y;
    }

    function animateTo(s, x, y) {
        zoom.stop();
        scaleAnim.to = s;
        xAnim.to = x;
        yAnim.to = y;
        zoom.start();
    }

    ParallelAnimation {
        id: zoom
        NumberAnimation {
            id: scaleAnim
            target: page
            property: "zoomScale"
            duration: 200
            easing.type: Easing.InOutCubic
        }
        NumberAnimation {
            id: xAnim
            target: page
            property: "tx"
            duration: 200
            easing.type: Easing.InOutCubic
        }
        NumberAnimation {
            id: yAnim
            target: page
            property: "ty"
            duration: 200
            easing.type: Easing.InOutCubic
        }
        onFinished: page.scaleReported(Math.max(1, page.zoomScale))
    }

    Item {
        id: content
        width: page.width
        height: page.height
        transform: [
            Scale {
                xScale: page.zoomScale
                yScale: page.zoomScale
            },
            Translate {
                x: page.tx
                y: page.ty
            }
        ]

        GalleryThumbnail {
            id: photo
            objectName: "previewPhoto"
            readonly property real margin: Math.min(page.width, page.height) >= 400 ? 32 : 16
            x: margin
            y: 72
            width: page.width - 2 * margin
            height: page.height - 72 - margin
            itemKey: page.modelData
            heroTag: "show-selection:" + page.modelData
            thumbnailSize: 256
            fit: Image.PreserveAspectFit
            fadeIn: false
            background: "transparent"
        }
        PreviewImageSource {
            id: previewSource
            itemKey: page.modelData
            edge: SelectionPreviewModel.previewEdge(Math.max(page.width, page.height) * page.Screen.devicePixelRatio)
        }
        Image {
            // The preview picture over the thumbnail once its first frame
            // is there.
            id: picture
            objectName: "previewPicture"
            anchors.fill: photo
            visible: status === Image.Ready
            source: previewSource.source
            fillMode: Image.PreserveAspectFit
            asynchronous: false
            smooth: true
            mipmap: true
        }
        // The slide's mark of a photo that cannot be shown.
        SlideUnavailable {
            anchors.fill: photo
            visible: previewSource.failed
        }
    }

    PinchHandler {
        target: null
        onActiveScaleChanged: {
            page.zoomScale = Math.max(0.2, Math.min(10, page.zoomScale * (activeScale / (page.lastPinch > 0 ? page.lastPinch : 1))));
            page.lastPinch = activeScale;
        }
        onActiveChanged: {
            page.lastPinch = 1;
            if (!active)
                page.scaleReported(Math.max(1, page.zoomScale));
        }
    }
    property real lastPinch: 1

    // A drag moves the zoomed photo; at rest the pager and the swipe take it.
    DragHandler {
        id: pan
        objectName: "previewPan"
        target: null
        enabled: page.zoomScale > 1
        property point startOffset
        onActiveChanged: {
            if (pan.active) {
                zoom.stop();
                pan.startOffset = Qt.point(page.tx, page.ty);
            } else {
                page.scaleReported(Math.max(1, page.zoomScale));
            }
        }
        onCentroidChanged: {
            if (!pan.active)
                return;
            const moved = Qt.point(pan.centroid.scenePosition.x - pan.centroid.scenePressPosition.x, pan.centroid.scenePosition.y - pan.centroid.scenePressPosition.y);
            page.apply(SelectionPreviewModel.panTransform(page.zoomScale, pan.startOffset.x + moved.x, pan.startOffset.y + moved.y, page.width, page.height, page.photoRect));
        }
    }

    WheelHandler {
        id: wheel
        objectName: "previewWheel"
        target: null
        acceptedModifiers: Qt.ControlModifier
        onWheel: event => {
            zoom.stop();
            page.apply(SelectionPreviewModel.wheelZoomTransform(page.zoomScale, page.tx, page.ty, wheel.point.position.x, wheel.point.position.y, event.angleDelta.y, page.width, page.height, page.photoRect));
            page.scaleReported(Math.max(1, page.zoomScale));
        }
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onDoubleTapped: eventPoint => {
            const tapped = SelectionPreviewModel.doubleTapTransform(page.zoomScale, eventPoint.position.x, eventPoint.position.y);
            const target = SelectionPreviewModel.panTransform(tapped.scale, tapped.x, tapped.y, page.width, page.height, page.photoRect);
            page.animateTo(target.scale, target.x, target.y);
        }
    }
}
