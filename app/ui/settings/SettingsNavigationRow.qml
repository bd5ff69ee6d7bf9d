import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// A plain row of the settings page: a leading icon, the title, an optional
// one-line subtitle and a tap action. Disabled, it is drawn at half the
// text colour and does nothing.
ItemDelegate {
    // Reachable by Tab (a delegate takes no focus by default).
    focusPolicy: Qt.StrongFocus
    id: row
    property string iconName
    property string title
    property string subtitle
    // A round colour indicator, 48 across, at the end (none when invalid).
    property color indicatorColor: "transparent"
    property bool showIndicator: false

    Layout.fillWidth: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8
    background: StateLayerBackground {
        control: row
    }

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
        Rectangle {
            visible: row.showIndicator
            implicitWidth: 48
            implicitHeight: 48
            radius: 24
            color: row.indicatorColor
            border.width: 1
            border.color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.2)
        }
    }
}
