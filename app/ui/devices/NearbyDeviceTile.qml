import QtQuick
import Vistafold

// A device a show can be started on, or this device: its name (" *" while
// pairing is not completed), its model or type and its address (for this
// device its name on the network). A tap anywhere on the card starts.
Item {
    id: tile
    required property int index
    required property string name
    required property bool confirmed
    required property bool isThisDevice
    required property int deviceType
    required property string deviceModel
    required property string address

    signal tapped

    readonly property string title: (tile.isThisDevice ? Tr.catalog.text("thisDevice") : tile.name) + (tile.confirmed ? "" : " *")
    readonly property string typeName: Tr.catalog.list("deviceTypeNames")[tile.deviceType] || ""

    implicitHeight: card.implicitHeight + 10

    DeviceCard {
        id: card
        objectName: "deviceCard"
        x: 16
        width: tile.width - 32
        height: card.implicitHeight
        tappable: true
        iconName: DevicesViewModel.deviceTypeIcon(tile.deviceType)
        iconColor: Theme.onSurface
        watermarkIcon: "cast"
        color: Theme.tinted(tile.confirmed ? Theme.secondaryContainer : Theme.surfaceContainer, 3)
        onTapped: tile.tapped()
        titleItems: PlainLabel {
            objectName: "tileTitle"
            width: card.textWidth
            text: tile.title
            color: Theme.onSurface
            font.pixelSize: 28
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        infoItems: Flow {
            width: card.textWidth
            spacing: 10
            // Each line at most the card's text width, elided.
            PlainLabel {
                objectName: "tileModel"
                width: Math.min(implicitWidth, card.textWidth)
                text: tile.deviceModel.length > 0 ? tile.deviceModel : tile.typeName
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlainLabel {
                objectName: "tileAddress"
                width: Math.min(implicitWidth, card.textWidth)
                text: tile.address
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
