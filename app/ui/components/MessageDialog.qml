import Vistafold

// A bottom dialog with one filled button, which closes it with true.
AppDialog {
    id: dialog
    property string confirmLabel

    maxWidth: 440
    bottomPanelPadding: 26

    AppButton {
        objectName: "confirmButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: dialog.confirmLabel
        font.pixelSize: Theme.bodyLarge.pixelSize
        fillColor: dialog.destructive ? Theme.error : Theme.primary
        labelColor: dialog.destructive ? Theme.onError : Theme.onPrimary
        onClicked: dialog.finish(true)
    }
}
