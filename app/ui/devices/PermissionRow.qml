import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// A check box row with an information icon whose tooltip explains it.
RowLayout {
    id: row
    property alias text: box.text
    property string description
    property bool checked
    signal toggled(bool value)

    Layout.fillWidth: true
    spacing: 0
    AppCheckBox {
        id: box
        Layout.fillWidth: true
        checked: row.checked
        onToggled: row.toggled(box.checked)
        contentItem: PlainLabel {
            // The indicator sits at the leading edge, so the label keeps
            // clear of it on that side in either reading direction.
            leftPadding: box.mirrored ? 0 : box.indicator.width + box.spacing
            rightPadding: box.mirrored ? box.indicator.width + box.spacing : 0
            text: box.text
            color: Theme.onSurface
            font: Theme.bodyLarge
            verticalAlignment: Text.AlignVCenter
        }
    }
    AppIcon {
        name: "info_outline"
        size: 20
        color: Theme.onSurfaceVariant
        HoverHandler {
            id: hover
        }
        ToolTip.visible: hover.hovered
        ToolTip.text: row.description
    }
}
