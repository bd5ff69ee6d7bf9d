import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// A plain row of the settings page: a leading icon, the title, an optional
// one-line subtitle and a tap action. Disabled, it is drawn at half the
// text colour and does nothing.
ItemDelegate {
    id: row
    property string iconName
    property string title
    property string subtitle
    default property alias trailing: trailingSlot.data

    Layout.fillWidth: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8

    contentItem: RowLayout {
        spacing: 16
        opacity: row.enabled ? 1 : 0.5
        AppIcon {
            name: row.iconName
            color: Theme.onSurfaceVariant
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: row.title
                color: Theme.onSurface
                font: Theme.bodyLarge
                elide: Text.ElideRight
            }
            PlainLabel {
                objectName: "subtitle"
                visible: row.subtitle.length > 0
                Layout.fillWidth: true
                text: row.subtitle
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        Item {
            id: trailingSlot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
