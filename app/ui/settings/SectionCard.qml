import QtQuick
import QtQuick.Layouts
import Vistafold

// One section of the settings page: an outlined card (radius 16, a primary
// border at 30 % in the dark theme and 40 % in the light one, raised), the
// title in the title style, then its rows, inside the border and 12 above
// the card's bottom edge, so that a row's highlight stays off the rounded
// corners; the rows are clipped to the card.
Item {
    id: card
    required property string title
    default property alias rows: rowColumn.data

    implicitHeight: frame.implicitHeight + 8

    Rectangle {
        id: shadow
        anchors.fill: frame
        anchors.topMargin: 2
        anchors.bottomMargin: -3
        radius: 16
        color: Theme.shadow
        opacity: Theme.dark ? 0.35 : 0.12
    }

    Rectangle {
        id: frame
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: column.implicitHeight + 16 + 12
        radius: 16
        clip: true
        color: Theme.elevatedSurface
        border.width: 1
        border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, Theme.dark ? 0.3 : 0.4)

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: frame.border.width
            anchors.rightMargin: frame.border.width
            anchors.top: parent.top
            anchors.topMargin: 16
            spacing: 10

            PlainLabel {
                Layout.fillWidth: true
                Layout.leftMargin: 16 - frame.border.width
                Layout.rightMargin: 16 - frame.border.width
                text: card.title
                color: Theme.onSurface
                font: Theme.titleLarge
            }
            ColumnLayout {
                id: rowColumn
                Layout.fillWidth: true
                spacing: 0
            }
        }
    }
}
