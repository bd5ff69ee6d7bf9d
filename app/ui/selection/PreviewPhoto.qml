import QtQuick
import QtQuick.Window
import Vistafold

// One page of the preview: the photo fitted into the page, zoomable by a
// pinch, the wheel with Ctrl, or a double tap (2× about the tapped point,
// again back to rest). The page reports its scale when a gesture ends.
Item {
    id: page
    objectName: "previewPage" + page.index
    required property int index
    required property string modelData
    property real zoomScale: 1
    property real tx: 0
    property real ty: 0

    signal scaleReported(real reported)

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
            edge: Preview.previewEdge(Math.max(page.width, page.height) * page.Screen.devicePixelRatio)
        }
        Image {
            // The preview picture over the thumbnail once its first frame
            // is there.
            anchors.fill: photo
            visible: status === Image.Ready
            source: previewSource.source
            fillMode: Image.PreserveAspectFit
            asynchronous: false
            smooth: true
            mipmap: true
        }
        AppIcon {
            anchors.centerIn: photo
            visible: previewSource.failed
            name: "broken_image"
            size: 72
            color: "white"
            opacity: 0.54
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

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onDoubleTapped: eventPoint => {
            const target = Preview.doubleTapTransform(page.zoomScale, eventPoint.position.x, eventPoint.position.y);
            page.animateTo(target.scale, target.x, target.y);
        }
    }
}
