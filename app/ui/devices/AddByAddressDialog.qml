import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// Asks an address typed by the user for its description; a found device
// closes the dialog and pairing starts with its question. Every failure is
// the one line "Failed to connect".
FormDialog {
    id: dialog
    property AddressLookupModel lookup

    title: Tr.catalog.text("lookUpIpAddress")
    onOpened: field.forceActiveFocus()

    Connections {
        target: dialog.lookup
        function onClosedChanged() {
            if (dialog.lookup.closed && dialog.visible) {
                dialog.finish(true);
            }
        }
    }

    PlainLabel {
        Layout.fillWidth: true
        text: Tr.catalog.format("portOptionalDefault", {n: dialog.lookup ? dialog.lookup.defaultPort : 0})
        color: Theme.onSurfaceVariant
        font: Theme.bodyMedium
        wrapMode: Text.Wrap
    }
    TextField {
        id: field
        objectName: "addressField"
        Layout.fillWidth: true
        Layout.topMargin: 2
        focus: true
        enabled: !(dialog.lookup && dialog.lookup.busy)
        placeholderText: Tr.catalog.text("devicePlaceholder")
        onAccepted: dialog.lookup.submit(field.text)
    }
    RowLayout {
        objectName: "failureLine"
        visible: dialog.lookup && dialog.lookup.failed
        Layout.topMargin: 2
        spacing: 5
        AppIcon {
            name: "error_outline"
            size: 24
            color: Theme.error
        }
        PlainLabel {
            text: Tr.catalog.text("failedToConnect")
            color: Theme.error
            font: Theme.bodyMedium
        }
    }

    actions: [
        AppTextButton {
            objectName: "cancelButton"
            text: Tr.catalog.text("cancel")
            onClicked: dialog.finish(undefined)
        },
        AppButton {
            objectName: "submitButton"
            text: Tr.catalog.text("submit")
            enabled: !(dialog.lookup && dialog.lookup.busy)
            onClicked: dialog.lookup.submit(field.text)
        }
    ]
}
