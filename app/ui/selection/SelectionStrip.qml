import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The collapsed panel's row of small thumbnails: as many 40-pixel slots as
// the width holds; on overflow the last slot is the "+n more" icon.
Item {
    id: strip

    implicitHeight: 32

    Binding {
        target: SelectionPanelModel
        property: "stripWidth"
        value: strip.width
    }

    Row {
        spacing: 8
        Repeater {
            model: SelectionPanelModel.stripShown
            delegate: GalleryThumbnail {
                id: thumb
                objectName: "stripThumbnail"
                required property int index
                width: 32
                height: 32
                itemKey: SelectionPanelModel.keys[thumb.index] ?? ""
                heroTag: "show-selection:" + thumb.itemKey
                thumbnailSize: 32
                fit: Image.PreserveAspectFit
                shadow: true
                HoverHandler {
                    id: hover
                }
                ToolTip.visible: hover.hovered
                ToolTip.text: SelectionPanelModel.names[thumb.index] ?? ""
            }
        }
        Item {
            visible: SelectionPanelModel.stripOverflow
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
                "n": SelectionPanelModel.stripHidden
            })
        }
    }
}
