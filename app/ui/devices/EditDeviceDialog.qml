import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The name shown for one paired device here and what it may do. "OK"
// closes it with the edited copy; any other way with no value.
FormDialog {
    id: dialog
    property var device

    padding: 16
    bottomPadding: 16

    EditDeviceForm {
        id: form
        objectName: "editForm"
        device: dialog.device
    }

    // The title row: the name, or its field while editing, and the button.
    titleItems: [
        PlainLabel {
            objectName: "deviceNameLabel"
            visible: !form.editing
            Layout.fillWidth: true
            text: form.name
            color: Theme.onSurface
            font: Theme.headlineSmall
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        },
        TextField {
            id: nameField
            objectName: "deviceNameField"
            visible: form.editing
            Layout.fillWidth: true
            text: form.fieldText
            onTextEdited: form.fieldText = text
            onAccepted: form.finishNameEdit()
            onVisibleChanged: if (visible) forceActiveFocus()
        },
        AppToolButton {
            objectName: form.editing ? "doneButton" : "editNameButton"
            ToolTip.visible: hovered
            ToolTip.text: Tr.catalog.text(form.editing ? "done" : "editName")
            Accessible.name: ToolTip.text
            contentItem: AppIcon {
                name: form.editing ? "check" : "edit"
                color: Theme.onSurfaceVariant
            }
            onClicked: form.editing ? form.finishNameEdit() : form.startNameEdit()
        }
    ]

    PlainLabel {
        Layout.fillWidth: true
        text: Tr.catalog.text("permissions")
        color: Theme.onSurfaceVariant
        font: Theme.bodyMedium
    }
    PermissionRow {
        objectName: "startShowsRow"
        text: Tr.catalog.text("startShows")
        description: Tr.catalog.text("startShowsDescription")
        checked: form.allowStartShow
        onToggled: value => form.allowStartShow = value
    }
    PermissionRow {
        objectName: "remoteControlRow"
        text: Tr.catalog.text("remoteControl")
        description: Tr.catalog.text("remoteControlDescription")
        checked: form.allowControlShow
        onToggled: value => form.allowControlShow = value
    }
    MenuSeparator {
        Layout.fillWidth: true
    }
    SettingsSwitchRow {
        objectName: "hideRow"
        showIcon: false
        leadingPadding: 0
        trailingPadding: 0
        title: Tr.catalog.text("hideFromList")
        value: form.hideDevice
        onSwitched: on => form.hideDevice = on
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
            onClicked: dialog.finish(form.save())
        }
    ]
}
