import QtQuick
import Vistafold

// What a slide shows when its photo cannot be shown: the 64-pixel
// image-error icon in white at 54 % in the middle and, when the photo's
// name is known here, the name below it on one line. It draws no
// background, so whatever the slide has (its thumbnail, or black) stays.
Item {
    id: unavailable
    // The photo's name; empty where it is not known (an incoming show).
    property string name

    Column {
        anchors.centerIn: parent
        width: Math.max(0, unavailable.width - 32)
        spacing: 12

        AppIcon {
            objectName: "slideErrorIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            name: Icons.imageError
            size: 64
            color: Qt.rgba(1, 1, 1, 0.54)
        }

        PlainLabel {
            objectName: "slideErrorName"
            width: parent.width
            visible: unavailable.name.length > 0
            text: unavailable.name
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            maximumLineCount: 1
            color: Qt.rgba(1, 1, 1, 0.7)
            font: Theme.bodyLarge
        }
    }
}
