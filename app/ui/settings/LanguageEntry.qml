import QtQuick
import QtQuick.Controls.Material
import Vistafold

// One radio entry of the language dialog.
RadioDelegate {
    // Reachable by Tab (a delegate takes no focus by default).
    focusPolicy: Qt.StrongFocus
    id: entry
    background: StateLayerBackground {
        control: entry
    }
    required property int index
    required property string modelData
    required property int selectedIndex
    signal picked(int index)

    objectName: "language" + entry.index
    checked: entry.index === entry.selectedIndex
    text: entry.modelData
    font: Theme.bodyLarge
    onClicked: entry.picked(entry.index)
}
