pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The accent colour: a palette of swatches or a colour wheel, the code as
// RRGGBB (Ctrl+C copies, Ctrl+V pastes), and "Dynamic color". Every change
// is stored at once; Cancel puts back the accent of the opening, OK and a
// tap outside keep the last one.
FormDialog {
    id: dialog
    required property AccentColorForm form

    padding: 16

    Shortcut {
        sequence: "Ctrl+C"
        onActivated: dialog.form.copyCode()
    }
    Shortcut {
        sequence: "Ctrl+V"
        onActivated: dialog.form.paste(clipboardReader.pasted())
    }
    // Reads the clipboard's text through a hidden field.
    TextInput {
        id: clipboardReader
        visible: false
        function pasted() {
            clipboardReader.text = "";
            clipboardReader.paste();
            return clipboardReader.text;
        }
    }

    ColumnLayout {
        Layout.preferredWidth: 258
        Layout.alignment: Qt.AlignHCenter
        spacing: 12

        TabBar {
            id: pages
            objectName: "accentPages"
            Layout.fillWidth: true
            background: Rectangle {
                color: "transparent"
            }
            TabButton {
                id: paletteTab
                objectName: "paletteTab"
                background: StateLayerBackground {
                    control: paletteTab
                }
                text: Tr.catalog.text("colorPalette")
                // The style's tab font is in capitals.
                font.family: Theme.labelLarge.family
                font.pixelSize: Theme.labelLarge.pixelSize
                font.weight: Theme.labelLarge.weight
                font.capitalization: Font.MixedCase
            }
            TabButton {
                id: customTab
                objectName: "customTab"
                background: StateLayerBackground {
                    control: customTab
                }
                text: Tr.catalog.text("colorPickerCustom")
                // The style's tab font is in capitals.
                font.family: Theme.labelLarge.family
                font.pixelSize: Theme.labelLarge.pixelSize
                font.weight: Theme.labelLarge.weight
                font.capitalization: Font.MixedCase
            }
        }

        // Both pages in one box as high as the higher one, so that the
        // dialog keeps its height when the tab changes.
        Item {
            objectName: "accentPageBox"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(swatches.implicitHeight, wheel.height)

            Grid {
                id: swatches
                objectName: "palette"
                visible: pages.currentIndex === 0
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                columns: 5
                spacing: 4
                Repeater {
                    model: dialog.form.palette
                    delegate: ColorSwatch {
                        selectedIndex: dialog.form.paletteIndex
                        onPicked: c => dialog.form.pick(c)
                    }
                }
            }

            ColorWheel {
                id: wheel
                objectName: "colorWheel"
                visible: pages.currentIndex === 1
                anchors.centerIn: parent
                width: 216
                height: 216
                ringWidth: 16
                color: dialog.form.shownColor
                onPicked: c => dialog.form.pick(c)
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            Rectangle {
                width: 24
                height: 24
                radius: 12
                color: dialog.form.shownColor
                border.width: 1
                border.color: Theme.outlineVariant
            }
            PlainLabel {
                objectName: "colorCode"
                text: dialog.form.code
                color: Theme.onSurface
                font.family: "monospace"
                font.pixelSize: 16
            }
            AppToolButton {
                ToolTip.visible: hovered
                ToolTip.text: Tr.catalog.text("copy")
                Accessible.name: ToolTip.text
                contentItem: AppIcon {
                    name: "content_copy"
                    size: 20
                    color: Theme.onSurfaceVariant
                }
                onClicked: dialog.form.copyCode()
            }
        }

        AbstractButton {
            id: dynamicButton
            objectName: "dynamicButton"
            Layout.alignment: Qt.AlignHCenter
            padding: 8
            onClicked: dialog.form.toggleDynamic()
            contentItem: RowLayout {
                spacing: 8
                AppIcon {
                    name: dialog.form.dynamic ? "check_box" : "check_box_outline_blank"
                    color: Theme.onSurfaceVariant
                }
                PlainLabel {
                    text: Tr.catalog.text("dynamicColor")
                    color: Theme.onSurfaceVariant
                    font: Theme.labelLarge
                }
            }
            background: Rectangle {
                radius: 20
                color: dynamicButton.hovered ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08) : "transparent"
            }
        }
    }

    actions: [
        AppTextButton {
            objectName: "cancelButton"
            text: Tr.catalog.text("cancel")
            onClicked: {
                dialog.form.restore();
                dialog.finish(undefined);
            }
        },
        AppButton {
            objectName: "okButton"
            text: Tr.catalog.text("ok")
            onClicked: dialog.finish(true)
        }
    ]
}
