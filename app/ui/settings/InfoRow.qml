import QtQuick
import QtQuick.Layouts
import Vistafold

// One fact of the info tab: 20 above, the label in bold, the value below.
ColumnLayout {
    id: row
    required property var modelData
    spacing: 2

    Item {
        implicitHeight: 18
    }
    PlainLabel {
        Layout.fillWidth: true
        text: row.modelData.label
        color: Theme.onSurface
        font.pixelSize: Theme.bodyLarge.pixelSize
        font.weight: Font.Bold
    }
    PlainLabel {
        Layout.fillWidth: true
        text: row.modelData.value
        color: Theme.onSurfaceVariant
        font: Theme.bodyMedium
        // Between words; inside a word only when it is wider than the row.
        wrapMode: Text.Wrap
    }
}
