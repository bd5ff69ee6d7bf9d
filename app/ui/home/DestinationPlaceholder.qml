import QtQuick
import Vistafold

// A home destination that is not built yet: its label, centred.
Item {
    id: placeholder
    required property string label

    PlainLabel {
        anchors.centerIn: parent
        text: placeholder.label
        color: Theme.onSurfaceVariant
        font: Theme.headlineSmall
    }
}
