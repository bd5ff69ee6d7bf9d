import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The first page of the navigator until the welcome gate exists.
Item {
    PlainLabel {
        anchors.centerIn: parent
        text: Tr.catalog.text("appName")
        color: Theme.onSurface
        font: Theme.displaySmall
    }
}
