import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The file information of the preview's current photo: its name, its
// pixel size and bytes, and when it was taken or last changed.
AppDialog {
    id: dialog
    objectName: "photoInfoDialog"
    maxWidth: 460
    title: Tr.catalog.text("fileInfo")

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 0

        Repeater {
            model: [
                {
                    "icon": "insert_drive_file",
                    "text": SelectionPreviewModel.infoName,
                    "shown": true
                },
                {
                    "icon": "photo_size_select_large",
                    "text": SelectionPreviewModel.infoReady ? SelectionPreviewModel.infoText : "…",
                    "shown": true
                },
                {
                    "icon": "schedule",
                    "text": SelectionPreviewModel.infoDate,
                    "shown": SelectionPreviewModel.infoDate.length > 0
                }
            ]
            delegate: RowLayout {
                id: infoRow
                required property var modelData
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.preferredHeight: 40
                visible: infoRow.modelData.shown
                spacing: 16
                AppIcon {
                    name: infoRow.modelData.icon
                    color: Theme.onSurfaceVariant
                }
                PlainLabel {
                    objectName: "infoRowText"
                    Layout.fillWidth: true
                    text: infoRow.modelData.text
                    font: Theme.bodyMedium
                    color: Theme.onSurface
                    elide: Text.ElideMiddle
                }
            }
        }

        Rectangle {
            visible: SelectionPreviewModel.desktop
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.preferredHeight: 1
            color: Theme.outlineVariant
        }
        AppButton {
            objectName: "infoCloseButton"
            visible: SelectionPreviewModel.desktop
            Layout.topMargin: 7
            Layout.alignment: Qt.AlignHCenter
            text: Tr.catalog.text("close")
            onClicked: dialog.close()
        }
    }
}
