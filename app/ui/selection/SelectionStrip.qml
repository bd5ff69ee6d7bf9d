import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The collapsed panel's row of small thumbnails: as many 40-pixel slots as
// the width holds; on overflow the last slot is the "+n more" icon.
Item {
    id: strip
    readonly property var layout: Selection.strip(strip.width)

    implicitHeight: 32

    Row {
        spacing: 8
        Repeater {
            model: strip.layout.shown
            delegate: GalleryThumbnail {
                id: thumb
                required property int index
                width: 32
                height: 32
                itemKey: Selection.keys[thumb.index] ?? ""
                heroTag: "show-selection:" + thumb.itemKey
                thumbnailSize: 32
                fit: Image.PreserveAspectFit
                shadow: true
                HoverHandler {
                    id: hover
                }
                ToolTip.visible: hover.hovered
                ToolTip.text: Selection.names[thumb.index] ?? ""
            }
        }
        Item {
            visible: strip.layout.overflow
            width: 32
            height: 32
            AppIcon {
                objectName: "stripOverflow"
                anchors.centerIn: parent
                name: "more_horiz"
                color: Theme.outlineVariant
            }
            HoverHandler {
                id: moreHover
            }
            ToolTip.visible: moreHover.hovered
            ToolTip.text: Tr.catalog.format("moreCount", {
                "n": strip.layout.hidden
            })
        }
    }
}
