import QtQuick
import Vistafold

// One line of the network log: the time prefix in bold (the font's digits
// are of one width), then the text as it was written.
Row {
    id: line
    required property var modelData

    PlainLabel {
        id: prefix
        text: line.modelData.prefix
        color: Theme.onSurface
        font.pixelSize: Theme.bodyMedium.pixelSize
        font.bold: true
    }
    PlainLabel {
        width: line.width - prefix.width
        text: line.modelData.text
        color: Theme.onSurface
        font: Theme.bodyMedium
        wrapMode: Text.Wrap
    }
}
