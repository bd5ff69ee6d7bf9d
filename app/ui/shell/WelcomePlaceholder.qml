import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The first page of the navigator until the welcome gate exists: the
// application's name at the start of the page.
Item {
    PlainLabel {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 24
        text: Tr.catalog.text("appName")
        color: Theme.onSurface
        font: Theme.displaySmall
    }
}
