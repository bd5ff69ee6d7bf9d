import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The settings destination: every user setting in five sections, in one
// scrolling column at most 500 wide and centred. Embedded in the home page,
// or (`asRoute`) as a page of its own below the route's bar.
Item {
    id: page
    property bool asRoute: false
    readonly property var insets: Metrics.contentInsets(page.width - 32)

    // The root navigator: the stack view that holds this page, or its home.
    function navigator() {
        let item = page;
        while (item) {
            if (item.StackView.view)
                return item.StackView.view;
            item = item.parent;
        }
        return null;
    }
    function pushPage(url, properties) {
        const view = page.navigator();
        if (view)
            view.push(url, properties);
    }

    Flickable {
        id: list
        objectName: "settingsList"
        anchors.fill: parent
        contentHeight: column.implicitHeight + column.y + 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: 16 + page.insets.left
            y: page.asRoute ? 0 : 16
            width: page.insets.contentWidth
            spacing: 0

            SectionCard {
                Layout.fillWidth: true
                title: Tr.catalog.text("slideshow")
                SettingsNavigationRow {
                    objectName: "intervalRow"
                    iconName: "timer"
                    title: Tr.catalog.text("interval")
                    subtitle: SettingsViewModel.intervalText
                    onClicked: SettingsViewModel.editInterval()
                }
                SettingsNavigationRow {
                    objectName: "transitionRow"
                    iconName: "animation"
                    title: Tr.catalog.text("transition")
                    subtitle: SettingsViewModel.transitionText
                    onClicked: SettingsViewModel.editTransition()
                }
                SettingsSwitchRow {
                    iconName: "repeat"
                    title: Tr.catalog.text("loopLabel")
                    value: SettingsViewModel.slideshowLoop
                    onSwitched: on => SettingsViewModel.setSwitch("slideshowLoop", on)
                }
                SettingsSwitchRow {
                    iconName: "shuffle"
                    title: Tr.catalog.text("shuffleLabel")
                    value: SettingsViewModel.slideshowShuffle
                    onSwitched: on => SettingsViewModel.setSwitch("slideshowShuffle", on)
                }
                SettingsSwitchRow {
                    objectName: "fullscreenRow"
                    iconName: "fullscreen"
                    title: Tr.catalog.text("fullscreenLabel")
                    value: SettingsViewModel.slideshowFullscreen
                    onSwitched: on => SettingsViewModel.setSwitch("slideshowFullscreen", on)
                }
                SettingsSwitchRow {
                    iconName: "play_circle"
                    title: Tr.catalog.text("autoplayLabel")
                    value: SettingsViewModel.slideshowAutoplay
                    onSwitched: on => SettingsViewModel.setSwitch("slideshowAutoplay", on)
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: Tr.catalog.text("recent")
                SettingsSwitchRow {
                    iconName: "history"
                    title: Tr.catalog.text("saveToRecent")
                    value: SettingsViewModel.saveToRecent
                    onSwitched: on => SettingsViewModel.setSwitch("saveToRecent", on)
                }
                SettingsNavigationRow {
                    objectName: "maxAlbumsRow"
                    iconName: "format_list_numbered"
                    title: Tr.catalog.text("maxUnpinnedAlbums")
                    subtitle: SettingsViewModel.recentMaxEntriesText
                    onClicked: SettingsViewModel.editRecentLimit()
                }
                SettingsNavigationRow {
                    objectName: "clearUnpinnedRow"
                    iconName: "delete_sweep"
                    title: Tr.catalog.text("clearUnpinnedAlbums")
                    enabled: SettingsViewModel.canClearUnpinned
                    onClicked: SettingsViewModel.clearUnpinnedAlbums()
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: Tr.catalog.text("network")
                SettingsNavigationRow {
                    objectName: "deviceNameRow"
                    iconName: "badge"
                    title: Tr.catalog.text("deviceName")
                    subtitle: SettingsViewModel.deviceName
                    onClicked: SettingsViewModel.editDeviceName()
                }
                SettingsNavigationRow {
                    objectName: "portRow"
                    iconName: "settings_ethernet"
                    title: Tr.catalog.text("portAndDiscovery")
                    subtitle: SettingsViewModel.portText
                    onClicked: SettingsViewModel.openPortDiscovery()
                }
                SettingsSwitchRow {
                    iconName: "visibility_off"
                    title: Tr.catalog.text("hideUnpairedDevices")
                    value: SettingsViewModel.hideUnpaired
                    onSwitched: on => SettingsViewModel.setSwitch("hideUnpaired", on)
                }
                SettingsSwitchRow {
                    iconName: "block"
                    title: Tr.catalog.text("blockPairingRequests")
                    value: SettingsViewModel.blockUnpaired
                    onSwitched: on => SettingsViewModel.setSwitch("blockUnpaired", on)
                }
                SettingsNavigationRow {
                    objectName: "networkLogRow"
                    iconName: "receipt_long"
                    title: Tr.catalog.text("networkLogAndInfo")
                    onClicked: page.pushPage(Qt.resolvedUrl("NetworkLogPage.qml"), {})
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: Tr.catalog.text("colorsAndUi")
                SettingsNavigationRow {
                    objectName: "languageRow"
                    iconName: "language"
                    title: Tr.catalog.text("language")
                    subtitle: SettingsViewModel.languageText
                    onClicked: SettingsViewModel.openLanguage()
                }
                ThemeModeRow {
                    objectName: "themeRow"
                    mode: SettingsViewModel.themeMode
                    subtitle: SettingsViewModel.themeText
                    onChosen: value => SettingsViewModel.chooseThemeMode(value)
                    onCycled: SettingsViewModel.cycleThemeMode()
                }
                SettingsNavigationRow {
                    objectName: "accentRow"
                    iconName: "palette"
                    title: Tr.catalog.text("accentColor")
                    subtitle: SettingsViewModel.accentText
                    showIndicator: true
                    indicatorColor: SettingsViewModel.accentColor
                    onClicked: SettingsViewModel.openAccentColor()
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: Tr.catalog.text("application")
                SettingsSwitchRow {
                    objectName: "autostartRow"
                    visible: SettingsViewModel.desktop
                    iconName: "power_settings_new"
                    title: Tr.catalog.text("autostart")
                    value: SettingsViewModel.autostart
                    onSwitched: on => SettingsViewModel.setAutostartOn(on)
                }
                SettingsSwitchRow {
                    visible: SettingsViewModel.desktop
                    iconName: "move_to_inbox"
                    title: Tr.catalog.text("keepRunningInBackground")
                    value: SettingsViewModel.closeToTray
                    onSwitched: on => SettingsViewModel.setSwitch("closeToTray", on)
                }
                SettingsNavigationRow {
                    objectName: "welcomeRow"
                    iconName: "waving_hand"
                    title: Tr.catalog.text("showWelcomeAgain")
                    onClicked: page.pushPage(welcomeRoute, {})
                }
                SettingsNavigationRow {
                    iconName: "feedback"
                    title: Tr.catalog.text("sendFeedback")
                    onClicked: SettingsViewModel.sendFeedback()
                }
                SettingsNavigationRow {
                    iconName: "home"
                    title: Tr.catalog.text("homepage")
                    onClicked: SettingsViewModel.openHomepage()
                }
            }
        }
    }

    // The welcome again, fading in and out over 300 ms; completing it only
    // closes it.
    Component {
        id: welcomeRoute
        WelcomeRoute {}
    }
}
