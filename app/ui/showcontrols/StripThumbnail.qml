import QtQuick

// One frame of the thumbnail strip. Its selection value t eases to 1 when
// it shows the current position and to 0 otherwise over 200 ms: a frame of
// 1 + 2t in the border colour, a ring of t in the fill colour, then the
// picture.
Item {
    id: frame
    property int position: 0
    property bool current: false
    property bool tappable: true
    property Component thumbnail
    property QtObject thumbnailContext
    property color selectedBorder: "white"
    property color selectedFill: "white"
    property color unselectedColor: Qt.rgba(1, 1, 1, 0.38)
    property color shadowColor: Qt.rgba(0, 0, 0, 0.54)
    property real t: frame.current ? 1 : 0

    signal tapped(int position)

    Behavior on t {
        NumberAnimation {
            duration: 200
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    function mix(a, b, t) {
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
    }

    // The shadow: offset 2 down, spread out a little in place of a blur.
    Rectangle {
        x: -1
        y: 1
        width: parent.width + 2
        height: parent.height + 2
        radius: 17
        color: frame.shadowColor
        opacity: 0.5
    }

    Rectangle {
        id: outer
        anchors.fill: parent
        radius: 16
        color: frame.mix(frame.unselectedColor, frame.selectedBorder, frame.t)

        Rectangle {
            id: inner
            anchors.fill: parent
            anchors.margins: 2 * frame.t + 1
            radius: 16 - (2 * frame.t + 1)
            color: frame.mix(frame.unselectedColor, frame.selectedFill, frame.t)

            Item {
                id: picture
                anchors.fill: parent
                anchors.margins: frame.t
                clip: true

                Loader {
                    anchors.fill: parent
                    sourceComponent: frame.thumbnail
                    onLoaded: {
                        if ("thumbnailContext" in item)
                            item.thumbnailContext = frame.thumbnailContext;
                        item.position = Qt.binding(() => frame.position);
                        // The picture rounds its own corners: the clipping
                        // frame around it cuts square.
                        if ("radius" in item)
                            item.radius = Qt.binding(() => inner.radius - frame.t);
                    }
                }
            }
        }
    }

    MouseArea {
        objectName: "thumbnailTap"
        anchors.fill: parent
        enabled: frame.tappable
        cursorShape: Qt.PointingHandCursor
        onClicked: frame.tapped(frame.position)
    }
}
