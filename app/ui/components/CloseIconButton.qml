import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The close icon button, at least 48 × 48, with the tooltip "Close". Give
// it no handler and disable it where it may not act.
AppToolButton {
    id: control
    property color iconColor: Theme.onSurfaceVariant

    implicitWidth: Math.max(48, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
    ToolTip.visible: control.hovered
    ToolTip.text: Tr.catalog.text("close")
    Accessible.name: Tr.catalog.text("close")

    contentItem: AppIcon {
        name: Icons.close
        color: control.iconColor
        opacity: control.enabled ? 1 : 0.5
    }
}
