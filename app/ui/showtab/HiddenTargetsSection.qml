pragma ComponentBehavior: Bound
import QtQuick
import Vistafold

// The show tab's hidden devices (those the device filter leaves out), the
// hint about the filter and the way to the guide.
Column {
    id: section

    Repeater {
        model: ShowTabViewModel.hiddenTargets
        delegate: NearbyDeviceTile {
            id: hiddenTile
            objectName: "hiddenTile" + index
            width: section.width
            opacity: 0.72
            onTapped: ShowTabViewModel.startShow(true, hiddenTile.index)
        }
    }
    PlainLabel {
        width: section.width
        leftPadding: 20
        rightPadding: 20
        topPadding: 5
        bottomPadding: 5
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        lineHeightMode: Text.FixedHeight
        lineHeight: Theme.bodySmall.pixelSize * 1.6
        text: Tr.catalog.text("filteredDevicesHint")
        color: Theme.onSurfaceVariant
        font: Theme.bodySmall
    }
    Item {
        width: 1
        height: 10
    }
    AppTextButton {
        objectName: "needHelp"
        anchors.horizontalCenter: parent.horizontalCenter
        text: Tr.catalog.text("needHelp")
        onClicked: ShowTabViewModel.openGuide()
    }
}
