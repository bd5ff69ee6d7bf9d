import QtQuick
import Vistafold

// One of the two layers of a change of slides: moved by offsetX widths,
// faded, scaled around its centre and clipped to the wipe span, holding
// the slide of `slideKey` made by `slide` (a component with a required
// `modelData` string, the key, and optionally a `slideContext` property,
// which gets the switcher's). A new key makes a new slide.
Item {
    id: layer
    property string slideKey
    property slideTransitionLayer layerState
    property Component slide
    property QtObject slideContext
    readonly property bool wiping: layer.layerState.reveal < 1
    readonly property real wipeWidth: layer.width * Math.max(0, Math.min(1, layer.layerState.reveal))

    visible: layer.slideKey.length > 0 && layer.layerState.shown
    opacity: layer.layerState.opacity
    Accessible.ignored: layer.layerState.outgoing

    transform: [
        Scale {
            origin.x: layer.width / 2
            origin.y: layer.height / 2
            xScale: layer.layerState.scale
            yScale: layer.layerState.scale
        },
        Translate {
            x: layer.layerState.offsetX * layer.width
        }
    ]

    Item {
        id: wipe
        x: layer.wiping && layer.layerState.revealForward ? layer.width - layer.wipeWidth : 0
        width: layer.wiping ? layer.wipeWidth : layer.width
        height: layer.height
        clip: layer.wiping

        Item {
            x: -wipe.x
            width: layer.width
            height: layer.height

            Repeater {
                model: layer.slideKey.length > 0 ? [layer.slideKey] : []
                delegate: layer.slide
                onItemAdded: (index, item) => {
                    if ("slideContext" in item)
                        item.slideContext = layer.slideContext;
                }
            }
        }
    }
}
