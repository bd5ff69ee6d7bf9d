import QtQuick
import QtQuick.Layouts
import Vistafold

// A yes/no question: "Cancel" closes it with false, "OK" with true, any
// other way of closing with no value.
FormDialog {
    id: dialog
    property string text

    PlainLabel {
        objectName: "dialogMessage"
        Layout.fillWidth: true
        text: dialog.text
        color: Theme.onSurfaceVariant
        font: Theme.bodyMedium
        wrapMode: Text.Wrap
    }

    actions: [
        AppTextButton {
            objectName: "cancelButton"
            text: Tr.catalog.text("cancel")
            onClicked: dialog.finish(false)
        },
        AppButton {
            objectName: "okButton"
            text: Tr.catalog.text("ok")
            onClicked: dialog.finish(true)
        }
    ]
}
