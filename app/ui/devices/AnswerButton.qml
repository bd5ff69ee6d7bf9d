import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// Approve or Decline on the pairing page: a fixed-size filled button with
// white text and icon.
Button {
    id: control
    property bool compact: false
    property color fillColor
    property string iconName

    Layout.preferredWidth: compact ? 200 : 280
    Layout.preferredHeight: compact ? 70 : 100
    background: Rectangle {
        radius: height / 2
        color: control.fillColor
        opacity: control.down ? 0.85 : 1
        FocusRing {
            control: control
        }
    }
    topInset: 0
    bottomInset: 0
    font: compact ? Theme.titleMedium : Theme.titleLarge

    contentItem: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        AppIcon {
            name: control.iconName
            size: control.compact ? 28 : 40
            color: "white"
        }
        PlainLabel {
            text: control.text
            font: control.font
            color: "white"
        }
        Item { Layout.fillWidth: true }
    }
}
