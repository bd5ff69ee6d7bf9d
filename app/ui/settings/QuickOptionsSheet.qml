import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The show tab's quick options as a bottom sheet: fullscreen, autoplay and
// saving to Recent, each stored at once, and "Close".
AppDialog {
    id: sheet
    title: Tr.catalog.text("quickOptions")
    maxWidth: 440

    ColumnLayout {
        width: parent ? parent.width : implicitWidth
        spacing: 0
        Item {
            implicitHeight: 10
        }
        SettingsSwitchRow {
            objectName: "quickFullscreen"
            showIcon: false
            leadingPadding: 10
            trailingPadding: 6
            title: Tr.catalog.text("fullscreenLabel")
            value: SettingsViewModel.slideshowFullscreen
            onSwitched: on => SettingsViewModel.setSwitch("slideshowFullscreen", on)
        }
        SettingsSwitchRow {
            objectName: "quickAutoplay"
            showIcon: false
            leadingPadding: 10
            trailingPadding: 6
            title: Tr.catalog.text("autoplayLabel")
            value: SettingsViewModel.slideshowAutoplay
            onSwitched: on => SettingsViewModel.setSwitch("slideshowAutoplay", on)
        }
        SettingsSwitchRow {
            objectName: "quickSaveToRecent"
            showIcon: false
            leadingPadding: 10
            trailingPadding: 6
            title: Tr.catalog.text("saveToRecent")
            value: SettingsViewModel.saveToRecent
            onSwitched: on => SettingsViewModel.setSwitch("saveToRecent", on)
        }
        MenuSeparator {
            Layout.fillWidth: true
        }
        Item {
            implicitHeight: 7
        }
        AppButton {
            objectName: "closeButton"
            Layout.fillWidth: true
            text: Tr.catalog.text("close")
            onClicked: sheet.finish(undefined)
        }
    }
}
