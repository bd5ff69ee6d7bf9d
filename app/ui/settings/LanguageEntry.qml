import QtQuick
import QtQuick.Controls.Material
import Vistafold

// One radio entry of the language dialog.
RadioDelegate {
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
