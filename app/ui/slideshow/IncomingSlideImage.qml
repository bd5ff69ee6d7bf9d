import QtQuick
import QtQuick.Controls.Material
import Vistafold

// A photo of an incoming show: the thumbnail as soon as it came, the
// display picture above it fading in over 180 ms, a ring while nothing has
// come after 180 ms, the error mark when nothing came, and "Retry" at the
// top end when only the thumbnail came.
Rectangle {
    id: slide
    required property SlideshowScreenModel screenModel
    property int item: 0
    property int position: 0

    color: "black"

    IncomingSlideModel {
        id: picture
        opaqueId: slide.screenModel.opaqueId(slide.item)
        position: slide.position
        orderRevision: slide.screenModel.orderRevision
        displayEdge: slide.screenModel.displayEdge
        peerReachable: slide.screenModel.peerReachable
    }

    Image {
        objectName: "slideThumbnail"
        anchors.fill: parent
        fillMode: Image.PreserveAspectFit
        cache: false
        source: picture.thumbnailSource
        visible: picture.thumbnailSource.length > 0
    }

    Image {
        id: photo
        objectName: "slidePhoto"
        anchors.fill: parent
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        cache: false
        source: picture.displaySource
        opacity: 0
        states: State {
            name: "shown"
            when: photo.status === Image.Ready
            PropertyChanges {
                photo.opacity: 1
            }
        }
        transitions: Transition {
            NumberAnimation {
                property: "opacity"
                duration: 180
            }
        }
        onStatusChanged: {
            if (photo.status === Image.Ready)
                picture.displayShown();
        }
    }

    ProgressRing {
        anchors.centerIn: parent
        width: 48
        height: 48
        strokeWidth: 4
        visible: picture.spinner
    }

    // The display never learns the photos' names: the mark alone.
    SlideUnavailable {
        objectName: "slideError"
        anchors.fill: parent
        visible: picture.showError
    }

    // A tonal icon button.
    AppToolButton {
        id: retry
        objectName: "slideRetry"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        visible: picture.showRetry
        background: Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: Theme.secondaryContainer
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: Theme.onSecondaryContainer
                opacity: retry.pressed ? 0.12 : (retry.hovered ? 0.08 : 0)
            }
        }
        ToolTip.visible: hovered
        ToolTip.text: Tr.catalog.text("retry")
        Accessible.name: Tr.catalog.text("retry")
        onClicked: picture.retry()
        contentItem: AppIcon {
            name: Icons.refresh
            color: Theme.onSecondaryContainer
        }
    }
}
