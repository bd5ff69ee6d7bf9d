import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// A one-line text question: "OK" or Enter closes it with the field's text,
// "Cancel" or any other way with no value. With digitsOnly the field takes
// the digits 0 to 9 only.
FormDialog {
    id: dialog
    property string initialText
    property string hint
    property bool digitsOnly: false

    onOpened: field.forceActiveFocus()

    TextField {
        id: field
        objectName: "textField"
        Layout.fillWidth: true
        focus: true
        placeholderText: dialog.hint
        validator: dialog.digitsOnly ? digits : null
        inputMethodHints: dialog.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone
        onAccepted: dialog.finish(field.text)
        Component.onCompleted: field.text = dialog.initialText

        RegularExpressionValidator {
            id: digits
            regularExpression: /[0-9]*/
        }
    }

    actions: [
        AppTextButton {
            objectName: "cancelButton"
            text: Tr.catalog.text("cancel")
            onClicked: dialog.finish(undefined)
        },
        AppButton {
            objectName: "okButton"
            text: Tr.catalog.text("ok")
            onClicked: dialog.finish(field.text)
        }
    ]
}
