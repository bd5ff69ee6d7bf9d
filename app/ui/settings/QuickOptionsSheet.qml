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
            value: AppSettings.slideshowFullscreen
            onSwitched: on => AppSettings.setSwitch("slideshowFullscreen", on)
        }
        SettingsSwitchRow {
            objectName: "quickAutoplay"
            showIcon: false
            leadingPadding: 10
            trailingPadding: 6
            title: Tr.catalog.text("autoplayLabel")
            value: AppSettings.slideshowAutoplay
            onSwitched: on => AppSettings.setSwitch("slideshowAutoplay", on)
        }
        SettingsSwitchRow {
            objectName: "quickSaveToRecent"
            showIcon: false
            leadingPadding: 10
            trailingPadding: 6
            title: Tr.catalog.text("saveToRecent")
            value: AppSettings.saveToRecent
            onSwitched: on => AppSettings.setSwitch("saveToRecent", on)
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
