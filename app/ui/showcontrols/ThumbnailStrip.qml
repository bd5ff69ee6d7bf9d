pragma ComponentBehavior: Bound
import QtQuick
import Vistafold

// The strip of a show's thumbnails, 120 wide and 8 apart, centred when they
// all fit. On a new position, order or width it scrolls the current one
// (and the next one in the direction of travel) into view: a jump when the
// way is longer than two viewport widths, else 250 ms. `thumbnail` is a
// component with a `position` property that draws the picture of that
// position (and optionally a `thumbnailContext` property, which gets the
// strip's); the caller chooses its colours. In a mirrored layout the row
// runs from the right: the first thumbnail sits at the right edge, the
// start inset on the right, and the scroll offset counts from the right end.
Item {
    id: strip
    property int itemCount: 0
    property int position: 0
    property int orderRevision: 0
    property bool tappable: true
    property Component thumbnail
    property QtObject thumbnailContext
    property real startInset: 8
    property real endInset: 8
    property real bottomInset: 10
    property color selectedBorder: "white"
    property color selectedFill: "white"
    property color unselectedColor: Qt.rgba(1, 1, 1, 0.38)
    property color shadowColor: Qt.rgba(0, 0, 0, 0.54)
    readonly property alias contentX: flick.contentX
    readonly property real leadingSpace: strip.startInset + logic.edgeSpace
    readonly property real trailingSpace: strip.endInset + logic.edgeSpace
    readonly property bool mirrored: strip.LayoutMirroring.enabled
    // The width the row is mirrored in: the viewport's when it all fits.
    readonly property real rowWidth: Math.max(flick.contentWidth, flick.width)
    readonly property real scrollRange: Math.max(0, flick.contentWidth - flick.width)
    property real lastScrollRange: 0
    // Where the viewport starts from the row's leading end.
    function leadingOffset(contentX) {
        return strip.mirrored ? strip.scrollRange - contentX : contentX;
    }

    signal tapped(int position)
    // The user started or ended dragging the strip.
    signal userScrollStarted
    signal userScrollEnded

    implicitHeight: 116

    ThumbnailStripLogic {
        id: logic
        itemCount: strip.itemCount
        availableWidth: strip.width
        startInset: strip.startInset
        endInset: strip.endInset
    }

    function layoutChanged() {
        if (logic.noteLayout(strip.position, strip.orderRevision, strip.width))
            Qt.callLater(strip.scrollIntoView);
    }

    function scrollIntoView() {
        const scroll = logic.scrollIntoView(flick.width, strip.leadingOffset(flick.contentX), strip.scrollRange);
        if (!scroll.move)
            return;
        // The offset from the leading end maps to contentX the same way back.
        const target = strip.leadingOffset(scroll.target);
        scrollAnimation.stop();
        if (scroll.animate) {
            scrollAnimation.to = target;
            scrollAnimation.start();
        } else {
            flick.contentX = target;
        }
    }

    // A mirrored row grows and shrinks at its left end: the viewport moves
    // with it so that it keeps showing the same thumbnails.
    onScrollRangeChanged: {
        if (strip.mirrored) {
            scrollAnimation.stop();
            const offset = strip.lastScrollRange - flick.contentX;
            flick.contentX = Math.max(0, Math.min(strip.scrollRange, strip.scrollRange - offset));
        }
        strip.lastScrollRange = strip.scrollRange;
    }

    onPositionChanged: strip.layoutChanged()
    onOrderRevisionChanged: strip.layoutChanged()
    onWidthChanged: strip.layoutChanged()
    onItemCountChanged: strip.layoutChanged()
    Component.onCompleted: strip.layoutChanged()

    NumberAnimation {
        id: scrollAnimation
        target: flick
        property: "contentX"
        duration: 250
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    Flickable {
        id: flick
        objectName: "stripFlickable"
        anchors.fill: parent
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: strip.leadingSpace + strip.itemCount * 128 - 8 + strip.trailingSpace
        contentHeight: height
        onMovementStarted: {
            scrollAnimation.stop();
            strip.userScrollStarted();
        }
        onMovementEnded: strip.userScrollEnded()

        Repeater {
            model: strip.itemCount
            delegate: StripThumbnail {
                required property int index
                readonly property real leadingX: strip.leadingSpace + index * 128
                x: strip.mirrored ? strip.rowWidth - leadingX - width : leadingX
                y: 8
                width: 120
                height: Math.max(0, strip.height - 8 - strip.bottomInset)
                position: index
                current: index === strip.position
                tappable: strip.tappable
                thumbnail: strip.thumbnail
                thumbnailContext: strip.thumbnailContext
                selectedBorder: strip.selectedBorder
                selectedFill: strip.selectedFill
                unselectedColor: strip.unselectedColor
                shadowColor: strip.shadowColor
                onTapped: p => strip.tapped(p)
            }
        }
    }
}
