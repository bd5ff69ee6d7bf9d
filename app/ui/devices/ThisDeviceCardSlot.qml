import QtQuick
import Vistafold

// This device's card with the margins the devices page's layout gives it.
Item {
    id: slot
    property var metrics

    implicitHeight: card.implicitHeight + slot.metrics.cardTopMargin + slot.metrics.cardBottomMargin
    ThisDeviceNameCard {
        id: card
        x: slot.metrics.cardSideMargin
        y: slot.metrics.cardTopMargin
        width: slot.width - 2 * slot.metrics.cardSideMargin
        name: DevicesViewModel.thisDeviceName
        onEditRequested: DevicesViewModel.renameThisDevice()
    }
}
