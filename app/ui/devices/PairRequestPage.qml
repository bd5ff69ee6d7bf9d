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
    readonly property bool compact: page.model ? page.model.isCompact(page.height) : false

    background: null
    // A request that ended before the page came in closes it after its push
    // has completed: the page is pushed without a transition, so it is
    // activated while the push is still under way.
    StackView.onActivated: if (page.model && page.model.closed) closeAfterPush.start()
    Timer {
        id: closeAfterPush
        interval: 0
        onTriggered: page.closePage()
    }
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
        AppToolButton {
            objectName: "backButton"
            // At the leading edge: the right when reading right to left.
            x: Theme.rightToLeft ? parent.width - width : 0
            contentItem: AppIcon {
                name: Theme.rightToLeft ? "arrow_forward" : "arrow_back"
                color: Theme.onSurface
            }
            onClicked: page.closePage()
        }
    }

    Flickable {
        id: flick
        objectName: "pairFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: ScrollBar {
            objectName: "pairScrollBar"
            policy: flick.contentHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        // The groups spread over the page with flexible space between them
        // (at least one gap) and fixed gaps inside them; taller than its
        // place (a low window, a long name shown whole), the page scrolls.
        ColumnLayout {
            id: column
            readonly property real gap: page.compact ? 8 : 16

            x: (flick.width - width) / 2
            width: Math.min(500, flick.width) - 32
            height: Math.max(implicitHeight, flick.height)
            spacing: 0

            Item {
                Layout.fillHeight: true
                Layout.minimumHeight: column.gap
            }
            PlainLabel {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Tr.catalog.text("pairWithThisDevice")
                color: Theme.onSurface
                font: page.compact ? Theme.titleMedium : Theme.titleLarge
            }
            Item {
                Layout.fillHeight: true
                Layout.minimumHeight: column.gap
            }
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                name: DevicesViewModel.deviceTypeIcon(page.model ? page.model.deviceType : 5)
                size: page.compact ? 80 : 140
                color: Theme.onSurface
            }
            // The name as the requester gave it: three lines at most, the
            // whole of it behind "Show more".
            PlainLabel {
                id: nameLabel
                objectName: "requesterName"
                property bool expanded: false
                Layout.fillWidth: true
                Layout.topMargin: column.gap
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: nameLabel.expanded ? 2147483647 : 3
                elide: Text.ElideRight
                text: page.model ? page.model.name : ""
                color: Theme.onSurface
                font: page.compact ? Theme.headlineMedium : Theme.headlineLarge
            }
            AppTextButton {
                objectName: "nameMoreButton"
                Layout.alignment: Qt.AlignHCenter
                visible: nameLabel.truncated || nameLabel.expanded
                text: Tr.catalog.text(nameLabel.expanded ? "showLess" : "showMore")
                onClicked: nameLabel.expanded = !nameLabel.expanded
            }
            PlainLabel {
                Layout.fillWidth: true
                Layout.topMargin: column.gap
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: page.model ? page.model.ip : ""
                color: Theme.onSurfaceVariant
                font: page.compact ? Theme.bodyMedium : Theme.bodyLarge
            }
            Item {
                Layout.fillHeight: true
                Layout.minimumHeight: column.gap
            }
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
            Item {
                Layout.fillHeight: true
                Layout.minimumHeight: column.gap
            }
        }
    }

    // The answers below the scrolling part, always in view: a long name or
    // a low window scrolls the rest, never them.
    footer: Item {
        implicitHeight: answers.implicitHeight + answers.anchors.topMargin
        ColumnLayout {
            id: answers
            readonly property real gap: page.compact ? 8 : 16
            anchors.top: parent.top
            anchors.topMargin: answers.gap
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(500, page.width) - 32
            spacing: answers.gap
            AnswerButton {
                objectName: "approveButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: answers.width
                compact: page.compact
                fillColor: "#4CAF50"
                iconName: "check"
                text: Tr.catalog.text("approve")
                onClicked: page.model.approve()
            }
            AnswerButton {
                objectName: "declineButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: answers.width
                compact: page.compact
                fillColor: "#F44336"
                iconName: "close"
                text: Tr.catalog.text("decline")
                onClicked: page.model.decline()
            }
            Item {
                Layout.preferredHeight: Math.max(0, Theme.systemPadding - answers.gap)
            }
        }
    }
}
