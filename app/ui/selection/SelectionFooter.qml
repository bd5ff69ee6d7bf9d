import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The panel's bottom row: the strip (collapsed) or the "+n more ≫" link
// (expanded, with photos hidden), then Add (a ring while importing) and
// Clear. A tap on the collapsed footer outside its buttons expands it.
Item {
    id: footer
    property bool expanded: false
    property bool importing: false
    property int hiddenCount: 0

    signal add
    signal clear
    signal showMore
    signal expand

    implicitHeight: row.implicitHeight + 4 + 8

    MouseArea {
        anchors.fill: parent
        enabled: !footer.expanded
        onClicked: footer.expand()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.topMargin: 4
        anchors.rightMargin: 8
        anchors.bottomMargin: 8
        spacing: 0

        Item {
            Layout.fillWidth: true
            implicitHeight: 32
            SelectionStrip {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: !footer.expanded
            }
            Label {
                objectName: "moreLink"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                visible: footer.expanded && footer.hiddenCount > 0
                topPadding: 4
                bottomPadding: 4
                text: Tr.catalog.format("moreCountLink", {
                    "n": footer.hiddenCount
                })
                textFormat: Text.PlainText
                color: Theme.primary
                font.weight: Font.Bold
                font.pixelSize: Theme.bodyMedium.pixelSize
                maximumLineCount: 1
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: footer.showMore()
                }
            }
        }

        AppTextButton {
            objectName: "addButton"
            leftPadding: 8
            rightPadding: 12
            topPadding: 12
            bottomPadding: 12
            enabled: !footer.importing
            text: footer.importing ? "" : Tr.catalog.text("add")
            contentItem: Row {
                spacing: 4
                BusyIndicator {
                    visible: footer.importing
                    running: footer.importing
                    width: 18
                    height: 18
                    padding: 0
                }
                AppIcon {
                    visible: !footer.importing
                    name: "add_photo_alternate"
                    size: 18
                    color: Theme.primary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    visible: !footer.importing
                    text: Tr.catalog.text("add")
                    color: Theme.primary
                    font: Theme.labelLarge
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            onClicked: footer.add()
        }

        AppTextButton {
            objectName: "clearButton"
            leftPadding: 8
            rightPadding: 12
            topPadding: 12
            bottomPadding: 12
            text: Tr.catalog.text("clear")
            labelColor: Theme.error
            contentItem: Row {
                spacing: 4
                AppIcon {
                    name: "clear_all"
                    size: 18
                    color: Theme.error
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: Tr.catalog.text("clear")
                    color: Theme.error
                    font: Theme.labelLarge
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            onClicked: footer.clear()
        }
    }
}
