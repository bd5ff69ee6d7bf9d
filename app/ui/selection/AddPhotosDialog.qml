pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// How to add photos from the photo library: whole albums or single
// photos. It closes before the import starts; while an import runs both
// entries are disabled. Platforms with files use the file dialog instead.
AppDialog {
    id: dialog
    objectName: "addPhotosDialog"
    maxWidth: 440
    title: Tr.catalog.text("add")
    bottomPanelPadding: 8

    Connections {
        target: AddPhotosModel
        function onCloseRequested() {
            dialog.close();
        }
    }

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 0

        Item {
            Layout.preferredHeight: 10
        }
        Repeater {
            model: [
                {
                    "icon": "photo_library",
                    "title": Tr.catalog.text("albums"),
                    "subtitle": Tr.catalog.text("selectWholeAlbums"),
                    "albums": true
                },
                {
                    "icon": "add_photo_alternate",
                    "title": Tr.catalog.text("photos"),
                    "subtitle": Tr.catalog.text("selectIndividualPhotos"),
                    "albums": false
                }
            ]
            delegate: ItemDelegate {
                // Reachable by Tab (a delegate takes no focus by default).
                focusPolicy: Qt.StrongFocus
                id: entry
                background: StateLayerBackground {
                    control: entry
                }
                required property var modelData
                objectName: entry.modelData.albums ? "albumsEntry" : "photosEntry"
                Layout.fillWidth: true
                leftPadding: 26
                rightPadding: 26
                enabled: !AddPhotosModel.importing
                onClicked: entry.modelData.albums ? AddPhotosModel.importAlbums() : AddPhotosModel.importPhotos()
                contentItem: RowLayout {
                    spacing: 16
                    AppIcon {
                        name: entry.modelData.icon
                        color: entry.enabled ? Theme.onSurfaceVariant : Theme.disabledText
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: entry.modelData.title
                            font: Theme.bodyLarge
                            color: entry.enabled ? Theme.onSurface : Theme.disabledText
                        }
                        Label {
                            Layout.fillWidth: true
                            text: entry.modelData.subtitle
                            font: Theme.bodyMedium
                            color: entry.enabled ? Theme.onSurfaceVariant : Theme.disabledText
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }
}
