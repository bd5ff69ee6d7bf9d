import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// A switch row: a leading icon, the title and a trailing switch. The switch
// reports its new value; a tap anywhere else on the row the negated one.
ItemDelegate {
    id: row
    background: StateLayerBackground {
        control: row
    }
    property string iconName
    property string title
    property bool value
    property bool showIcon: true
    property real leadingPadding: 16
    property real trailingPadding: 16
    signal switched(bool value)

    Layout.fillWidth: true
    leftPadding: Theme.rightToLeft ? trailingPadding : leadingPadding
    rightPadding: Theme.rightToLeft ? leadingPadding : trailingPadding
    topPadding: 4
    bottomPadding: 4
    onClicked: row.switched(!row.value)

    contentItem: RowLayout {
        spacing: 16
        AppIcon {
            visible: row.showIcon
            name: row.iconName
            color: Theme.onSurfaceVariant
        }
        PlainLabel {
            Layout.fillWidth: true
            text: row.title
            color: Theme.onSurface
            font: Theme.bodyLarge
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        SettingsSwitch {
            objectName: "switch"
            checked: row.value
            onToggled: {
                const wanted = checked;
                // The setting decides what the switch shows.
                checked = Qt.binding(() => row.value);
                row.switched(wanted);
            }
        }
    }
}
