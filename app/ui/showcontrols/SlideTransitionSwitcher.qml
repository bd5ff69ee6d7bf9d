import QtQuick
import Vistafold

// The photo area of a running show: shows the slide of `slideKey` and, when
// the key changes, animates from the old slide to the new one with the
// show's transition. `slide` makes the slide of a key (a component with a
// required `modelData` string); the same key keeps the same slide.
Item {
    id: switcher
    property string slideKey
    property string transitionType: "slide"
    property bool forward: true
    property bool playing: false
    property int intervalSeconds: 5
    property Component slide
    // Handed to each slide's `slideContext` property, where it has one.
    property QtObject slideContext
    readonly property alias changing: logic.changing

    clip: true

    SlideSwitcherLogic {
        id: logic
        viewWidth: switcher.width
        shorterSide: Math.min(switcher.width, switcher.height)
        onChangeStarted: {
            progressAnimation.stop();
            progressAnimation.duration = logic.durationMs;
            progressAnimation.start();
        }
    }

    function present() {
        logic.present(switcher.slideKey, switcher.transitionType, switcher.forward, switcher.playing, switcher.intervalSeconds);
    }

    onSlideKeyChanged: switcher.present()
    Component.onCompleted: switcher.present()

    NumberAnimation {
        id: progressAnimation
        target: logic
        property: "progress"
        from: 0
        to: 1
    }

    SlideLayer {
        objectName: "slideLayer0"
        anchors.fill: parent
        z: logic.currentSlot === 0 ? 1 : 0
        slideKey: logic.key0
        layerState: logic.layer0
        slide: switcher.slide
        slideContext: switcher.slideContext
    }

    SlideLayer {
        objectName: "slideLayer1"
        anchors.fill: parent
        z: logic.currentSlot === 1 ? 1 : 0
        slideKey: logic.key1
        layerState: logic.layer1
        slide: switcher.slide
        slideContext: switcher.slideContext
    }
}
