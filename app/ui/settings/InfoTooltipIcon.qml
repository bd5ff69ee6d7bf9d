import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The info icon at the end of a field; hovering or pressing it shows the
// text in a tooltip at most 300 wide, 30 below the icon's centre, its end
// edge under the icon's end edge (so it hangs under the field, not past the
// dialog); the window's edges keep it inside.
Item {
    id: info
    required property string text

    implicitWidth: 32
    implicitHeight: 32

    AppIcon {
        anchors.centerIn: parent
        name: "info_outline"
        size: 20
        color: Theme.onSurfaceVariant
    }
    HoverHandler {
        id: hover
    }
    TapHandler {
        id: tap
    }
    ToolTip {
        id: tip
        visible: hover.hovered || tap.pressed
        objectName: "infoTip"
        // A popup's x is not mirrored with the layout.
        x: info.LayoutMirroring.enabled ? 0 : info.width - tip.width
        y: info.height / 2 + 30
        padding: 10
        horizontalPadding: 10
        delay: 0
        contentItem: PlainLabel {
            text: info.text
            width: Math.min(implicitWidth, 300 - 20)
            wrapMode: Text.Wrap
            color: Theme.onInverseSurface
            font: Theme.bodyMedium
        }
        background: Rectangle {
            color: Theme.inverseSurface
            radius: 4
        }
        width: Math.min(300, contentItem.implicitWidth + 20)
    }
}
