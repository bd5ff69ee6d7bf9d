import QtQuick
import QtQuick.Controls.Material
import Vistafold

// Starts a forced device scan; a ring turns in place of the icon while one
// runs. It stays enabled.
AppToolButton {
    id: control
    property bool scanning: false

    ToolTip.visible: hovered
    ToolTip.text: Tr.catalog.text("refresh")
    Accessible.name: Tr.catalog.text("refresh")
    onClicked: DevicesViewModel.refreshNearbyDevices()

    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24
        AppIcon {
            anchors.centerIn: parent
            visible: !control.scanning
            name: "refresh"
            color: Theme.onSurfaceVariant
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: control.scanning
            running: control.scanning
            width: 24
            height: 24
            padding: 4
            Material.accent: Theme.onSurfaceVariant
        }
    }
}
