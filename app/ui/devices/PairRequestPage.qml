import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// Another device asks to pair: who it is, "Advanced" for its name and
// permissions here, and Approve or Decline. Leaving the page in any way
// declines; the page closes by itself once the request stops waiting.
Page {
    id: page
    property PairRequestPageModel model
    readonly property bool compact: page.height - 56 < 550

    background: null
    StackView.onActivated: if (page.model && page.model.closed) page.closePage()
    Component.onDestruction: if (page.model) page.model.leave()
    StackView.onRemoved: if (page.model) page.model.leave()

    function closePage() {
        if (page.StackView.view && page.StackView.status !== StackView.Inactive)
            page.StackView.view.pop(page.StackView.view.get(page.StackView.index - 1));
    }

    Connections {
        target: page.model
        function onClosedChanged() {
            if (page.model.closed)
                page.closePage();
        }
    }

    header: ToolBar {
        Material.elevation: 0
        background: null
        ToolButton {
            objectName: "backButton"
            contentItem: AppIcon {
                name: Theme.rightToLeft ? "arrow_forward" : "arrow_back"
                color: Theme.onSurface
            }
            onClicked: page.closePage()
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        ColumnLayout {
            id: column
            x: (parent.width - width) / 2
            width: Math.min(500, page.width) - 32
            height: Math.max(implicitHeight, page.height - 56)
            spacing: page.compact ? 8 : 16

            Item { Layout.fillHeight: true }
            PlainLabel {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Tr.catalog.text("pairWithThisDevice")
                color: Theme.onSurface
                font: page.compact ? Theme.titleMedium : Theme.titleLarge
            }
            Item { Layout.fillHeight: true }
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                name: Devices.deviceTypeIcon(page.model ? page.model.deviceType : 5)
                size: page.compact ? 80 : 140
                color: Theme.onSurface
            }
            PlainLabel {
                objectName: "requesterName"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.model ? page.model.name : ""
                color: Theme.onSurface
                font: page.compact ? Theme.headlineMedium : Theme.headlineLarge
            }
            PlainLabel {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.model ? page.model.ip : ""
                color: Theme.onSurfaceVariant
                font: page.compact ? Theme.bodyMedium : Theme.bodyLarge
            }
            Item { Layout.fillHeight: true }
            AppTextButton {
                objectName: "advancedButton"
                Layout.alignment: Qt.AlignHCenter
                text: Tr.catalog.text("advanced")
                onClicked: page.model.editPending()
                contentItem: RowLayout {
                    spacing: 8
                    AppIcon {
                        name: "settings"
                        size: 18
                        color: Theme.primary
                    }
                    PlainLabel {
                        text: Tr.catalog.text("advanced")
                        font: Theme.labelLarge
                        color: Theme.primary
                    }
                }
            }
            Item { Layout.fillHeight: true }
            AnswerButton {
                objectName: "approveButton"
                Layout.alignment: Qt.AlignHCenter
                compact: page.compact
                fillColor: "#4CAF50"
                iconName: "check"
                text: Tr.catalog.text("approve")
                onClicked: page.model.approve()
            }
            AnswerButton {
                objectName: "declineButton"
                Layout.alignment: Qt.AlignHCenter
                compact: page.compact
                fillColor: "#F44336"
                iconName: "close"
                text: Tr.catalog.text("decline")
                onClicked: page.model.decline()
            }
            Item { Layout.preferredHeight: Theme.systemPadding }
        }
    }
}
