import QtQuick
import QtQuick.Layouts
import Vistafold

// A yes/no question: "Cancel" closes it with false, "OK" (or Enter) with
// true, any other way of closing with no value.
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
        // The question holds the focus: Enter answers as the filled button
        // does.
        focus: true
        Keys.onReturnPressed: dialog.finish(true)
        Keys.onEnterPressed: dialog.finish(true)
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
