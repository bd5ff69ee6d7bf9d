pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// Chooses how one slide replaces the next: a row per transition type, the
// current one selected. A choice closes the dialog with the type's name;
// "Cancel" or any other way of closing gives none.
FormDialog {
    id: dialog
    property string current: "slide"

    title: Tr.catalog.text("transition")

    ButtonGroup {
        id: group
    }

    Repeater {
        id: choices
        function focusRow(index) {
            const row = choices.itemAt((index + choices.count) % choices.count);
            if (row)
                row.forceActiveFocus(Qt.TabFocusReason);
        }
        model: TransitionTypes.names
        delegate: AppRadioButton {
            id: row
            required property string modelData
            required property int index
            objectName: "transitionRow" + row.index
            Layout.fillWidth: true
            text: TransitionTypes.label(Tr.catalog, row.modelData)
            font: Theme.bodyLarge
            checked: row.modelData === dialog.current
            ButtonGroup.group: group
            onClicked: dialog.finish(row.modelData)
            // Up and Down move within the choices, as in any radio group.
            Keys.onUpPressed: choices.focusRow(row.index - 1)
            Keys.onDownPressed: choices.focusRow(row.index + 1)
        }
    }

    actions: [
        AppTextButton {
            objectName: "cancelButton"
            text: Tr.catalog.text("cancel")
            onClicked: dialog.close()
        }
    ]
}
