pragma ComponentBehavior: Bound
import QtQuick
import Vistafold

// The photo the display shows, with the show's transition: framed and
// rounded when wide, full width between two lines otherwise. A tap shows
// or hides the display's controls, a double tap switches full screen and a
// horizontal fling steps through the show.
Item {
    id: preview
    required property RemoteControlModel model
    property bool wide: false
    // Where the preview sits in the page, for the page's backdrop at its
    // rounded corners.
    property real pageWidth: 0
    property real pageHeight: 0
    property real pageX: 0
    property real pageY: 0

    // Rounded with the frame: nothing square lies under its corners.
    Rectangle {
        anchors.fill: parent
        radius: preview.wide ? 16 : 0
        color: "black"
    }

    Item {
        id: picture
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: 1
        anchors.leftMargin: preview.wide ? 1 : 0
        anchors.rightMargin: preview.wide ? 1 : 0
        clip: true

        SlideTransitionSwitcher {
            objectName: "remoteSwitcher"
            anchors.fill: parent
            slideKey: preview.model.view === RemoteControlModel.Controls ? String(preview.model.itemIndex) : ""
            transitionType: preview.model.transitionName
            forward: preview.model.slideForward
            playing: preview.model.playing
            intervalSeconds: preview.model.intervalSeconds
            slide: RemoteSlide {
                screenModel: preview.model
            }
        }
    }

    // The rounded corners of the wide frame: the page's backdrop over the
    // picture's square corners, then the frame.
    BackdropPainter {
        anchors.fill: parent
        visible: preview.wide
        theme: Theme
        fillSurface: true
        cornerRadius: 16
        pageWidth: preview.pageWidth
        pageHeight: preview.pageHeight
        dx: preview.pageX
        dy: preview.pageY
    }

    Rectangle {
        anchors.fill: parent
        visible: preview.wide
        color: "transparent"
        radius: 16
        border.width: 1
        border.color: Theme.outlineVariant
    }

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        visible: !preview.wide
        color: Theme.outlineVariant
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        visible: !preview.wide
        color: Theme.outlineVariant
    }

    TapHandler {
        onTapped: preview.model.tapPreview()
        onDoubleTapped: preview.model.doubleTapPreview()
    }

    DragHandler {
        id: fling
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        onActiveChanged: {
            if (!fling.active)
                preview.model.fling(fling.centroid.velocity.x);
        }
    }
}
