pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// "System" and the 22 languages, each under its own name, in the dialog's
// scrolling content; a choice stores the language and closes the dialog.
// On the desktop "Edit translation" exports the current catalog.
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

    title: Tr.catalog.text("language")
    titleItems: [
        AppToolButton {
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
    ]

    // Every entry in the dialog's scrolling content.
    Repeater {
        objectName: "languageList"
        model: dialog.form.labels
        delegate: LanguageEntry {
            Layout.fillWidth: true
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
