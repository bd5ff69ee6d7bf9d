pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// "System" and the 22 languages, each under its own name; a choice stores
// the language and closes the dialog. On the desktop "Edit translation"
// exports the current catalog.
FormDialog {
    id: dialog
    required property LanguageForm form

    padding: 16

    Connections {
        target: dialog.form
        function onChosen() {
            dialog.finish(true);
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        PlainLabel {
            Layout.fillWidth: true
            text: Tr.catalog.text("language")
            color: Theme.onSurface
            font: Theme.headlineSmall
        }
        ToolButton {
            objectName: "editTranslationButton"
            visible: dialog.form.canExport
            ToolTip.visible: hovered
            ToolTip.text: Tr.catalog.text("editTranslation")
            Accessible.name: ToolTip.text
            contentItem: AppIcon {
                name: "translate"
                color: Theme.onSurfaceVariant
            }
            onClicked: dialog.form.exportLanguageFile()
        }
    }

    ListView {
        id: list
        objectName: "languageList"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, (dialog.parent ? dialog.parent.height : 600) - 220)
        clip: true
        model: dialog.form.labels
        delegate: LanguageEntry {
            width: list.width
            selectedIndex: dialog.form.selectedIndex
            onPicked: i => dialog.form.choose(i)
        }
    }

    actions: [
        AppTextButton {
            objectName: "cancelButton"
            text: Tr.catalog.text("cancel")
            onClicked: dialog.finish(undefined)
        }
    ]
}
