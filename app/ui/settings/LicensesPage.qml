pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The third-party components this build ships, each with its licence text.
Item {
    id: page
    readonly property var insets: Metrics.contentInsets(page.width - 32)

    BackdropGradient {
        anchors.fill: parent
    }

    RowLayout {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56
        anchors.leftMargin: 4
        AppToolButton {
            objectName: "backButton"
            Accessible.name: Tr.catalog.text("licenses")
            contentItem: AppIcon {
                name: Theme.rightToLeft ? "arrow_forward" : "arrow_back"
            }
            onClicked: page.StackView.view.pop()
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Tr.catalog.text("licenses")
            color: Theme.onSurface
            font: Theme.titleLarge
        }
    }

    ListView {
        id: list
        objectName: "licensesList"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: AboutViewModel.licenses
        delegate: ItemDelegate {
            // Reachable by Tab (a delegate takes no focus by default).
            focusPolicy: Qt.StrongFocus
            id: entry
            background: StateLayerBackground {
                control: entry
            }
            required property int index
            required property var modelData
            property bool expanded: false
            x: 16 + page.insets.left
            width: page.insets.contentWidth
            onClicked: entry.expanded = !entry.expanded
            contentItem: ColumnLayout {
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    PlainLabel {
                        Layout.fillWidth: true
                        text: entry.modelData.name
                        color: Theme.onSurface
                        font: Theme.titleMedium
                    }
                    PlainLabel {
                        text: entry.modelData.license
                        color: Theme.onSurfaceVariant
                        font: Theme.bodyMedium
                    }
                    AppIcon {
                        name: entry.expanded ? "expand_less" : "expand_more"
                        color: Theme.onSurfaceVariant
                    }
                }
                PlainLabel {
                    visible: entry.expanded
                    Layout.fillWidth: true
                    text: entry.expanded ? AboutViewModel.licenseText(entry.index) : ""
                    color: Theme.onSurfaceVariant
                    font.family: "monospace"
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
