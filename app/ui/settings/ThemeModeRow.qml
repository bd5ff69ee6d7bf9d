pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The theme row: three icon toggles in the order light, system, dark, the
// stored mode's selected. A toggle chooses its mode; a tap elsewhere on the
// row the next mode of the cycle.
ItemDelegate {
    // Reachable by Tab (a delegate takes no focus by default).
    focusPolicy: Qt.StrongFocus
    id: row
    background: StateLayerBackground {
        control: row
    }
    required property string mode
    property string subtitle
    signal chosen(string mode)
    signal cycled

    Layout.fillWidth: true
    leftPadding: 16
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    onClicked: row.cycled()

    contentItem: RowLayout {
        spacing: 16
        AppIcon {
            name: "contrast"
            color: Theme.onSurfaceVariant
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: Tr.catalog.text("theme")
                color: Theme.onSurface
                font: Theme.bodyLarge
                elide: Text.ElideRight
            }
            PlainLabel {
                Layout.fillWidth: true
                text: row.subtitle
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
                elide: Text.ElideRight
            }
        }
        Repeater {
            model: [
                {
                    "mode": "light",
                    "icon": "light_mode",
                    "key": "themeLight"
                },
                {
                    "mode": "system",
                    "icon": "brightness_auto",
                    "key": "themeSystem"
                },
                {
                    "mode": "dark",
                    "icon": "dark_mode",
                    "key": "themeDark"
                }
            ]
            delegate: ThemeModeButton {
                selectedMode: row.mode
                onPicked: value => row.chosen(value)
            }
        }
    }
}
