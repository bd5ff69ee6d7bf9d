#include <QSet>
#include <QTest>

#include "app/i18n/catalog_loader.h"
#include "app/i18n/text_catalog.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// How a row of the English table reads its key.
constexpr int kPlain = -1;  // text(key)
constexpr int kArgs = -2;   // format(key) with name and n; 0 and up: plural(key, n)

const QString kName = QStringLiteral("Kitchen {n} %1");
constexpr qint64 kNumber = 41287;

std::shared_ptr<const TextCatalog> englishCatalog() {
    return std::make_shared<const TextCatalog>(AppLocale::en, englishCatalogData(),
                                               englishCatalogData());
}

std::shared_ptr<const TextCatalog> catalogOf(AppLocale locale, const char* json,
                                             PluralResolver resolver = {},
                                             std::optional<CatalogOverrides> overrides = {}) {
    return std::make_shared<const TextCatalog>(locale, parseCatalogData(QByteArray(json)),
                                               englishCatalogData(), std::move(resolver),
                                               std::move(overrides));
}

// Small catalogs that several cases build.
constexpr const char* kGermanEmpty = R"({"locale": "de", "languageName": "Deutsch",
    "pluralForms": ["one", "other"], "texts": {}})";
constexpr const char* kKoreanPhotoCount = R"({"locale": "ko", "languageName": "한국어",
    "pluralForms": ["other"],
    "texts": {"albumSelectionSection": {"photoCount": {"other": "사진 {n}장"}}}})";

struct EnglishRow {
    const char* key;
    int mode;
    QString expected;
};

// Every English text, written out independently of en.json: one row per
// plain or parameterised key and four counts per counted key.
QList<EnglishRow> englishRows() {
    QList<EnglishRow> rows;
    auto row = [&rows](const char* key, int mode, const QString& expected) {
        rows.append({key, mode, expected});
    };
    row("ok", kPlain, QStringLiteral("OK"));
    row("cancel", kPlain, QStringLiteral("Cancel"));
    row("close", kPlain, QStringLiteral("Close"));
    row("done", kPlain, QStringLiteral("Done"));
    row("submit", kPlain, QStringLiteral("Submit"));
    row("set", kPlain, QStringLiteral("Set"));
    row("next", kPlain, QStringLiteral("Next"));
    row("add", kPlain, QStringLiteral("Add"));
    row("select", kPlain, QStringLiteral("Select"));
    row("copy", kPlain, QStringLiteral("Copy"));
    row("delete", kPlain, QStringLiteral("Delete"));
    row("refresh", kPlain, QStringLiteral("Refresh"));
    row("retry", kPlain, QStringLiteral("Retry"));
    row("error", kPlain, QStringLiteral("Error"));
    row("menu", kPlain, QStringLiteral("Menu"));
    row("advanced", kPlain, QStringLiteral("Advanced"));
    row("actionCannotBeUndone", kPlain, QStringLiteral("This action cannot be undone."));
    row("appName", kPlain, QStringLiteral("Vistafold"));
    row("show", kPlain, QStringLiteral("Show"));
    row("recent", kPlain, QStringLiteral("Recent"));
    row("settings", kPlain, QStringLiteral("Settings"));
    row("needHelp", kPlain, QStringLiteral("Need help?"));
    row("showApp", kPlain, QStringLiteral("Show Vistafold"));
    row("quit", kPlain, QStringLiteral("Quit"));
    row("language", kPlain, QStringLiteral("Language"));
    row("languageSystem", kPlain, QStringLiteral("System"));
    row("editTranslation", kPlain, QStringLiteral("Edit translation"));
    row("languageName", kPlain, QStringLiteral("English"));
    row("about", kPlain, QStringLiteral("About"));
    row("version", kArgs, QStringLiteral("Version: Kitchen {n} %1"));
    row("aboutAppDescription", kPlain,
        QStringLiteral("Vistafold streams your photo slideshows directly to nearby computers or "
                       "mobile devices over your local network, without ever uploading them."));
    row("appStoreAvailability", kPlain,
        QStringLiteral(
            "The app is available for download in the App Store for your Mac and iOS devices!"));
    row("supportedPlatforms", kPlain,
        QStringLiteral("Supported platforms: Android, iOS, Mac, and Windows."));
    row("licenses", kPlain, QStringLiteral("Licenses"));
    row("termsOfUse", kPlain, QStringLiteral("Terms of Use"));
    row("privacyPolicy", kPlain, QStringLiteral("Privacy Policy"));
    row("sendFeedback", kPlain, QStringLiteral("Send feedback"));
    row("homepage", kPlain, QStringLiteral("Homepage"));
    row("welcomePresentTitle", kPlain, QStringLiteral("Present slideshows on other devices"));
    row("welcomeBuildBody", kPlain,
        QStringLiteral("Build a slideshow once, then present it remotely on any paired Windows, "
                       "macOS, iOS, or Android device."));
    row("welcomeControlTitle", kPlain, QStringLiteral("You control the show"));
    row("welcomeChooseBody", kPlain,
        QStringLiteral("Choose local photo albums or individual photos from the gallery, arrange "
                       "photos in exactly the order you want, and present them on other devices."));
    row("welcomeNoUploadsTitle", kPlain, QStringLiteral("No uploads required"));
    row("welcomeNoUploadsBody", kPlain,
        QStringLiteral(
            "Photos are streamed directly to other devices and removed as soon as the slideshow is "
            "over. All data is encrypted and stays entirely within your local network."));
    row("welcomeReuseTitle", kPlain, QStringLiteral("Reuse your slideshows"));
    row("welcomeReuseBody", kPlain,
        QStringLiteral("Successful shows are automatically saved to Recent, where they can be "
                       "restored, pinned, renamed, combined, or deleted."));
    row("getStarted", kPlain, QStringLiteral("Get started"));
    row("theme", kPlain, QStringLiteral("Theme"));
    row("themeLight", kPlain, QStringLiteral("Light"));
    row("themeSystem", kPlain, QStringLiteral("System"));
    row("themeDark", kPlain, QStringLiteral("Dark"));
    row("accentColor", kPlain, QStringLiteral("Accent color"));
    row("colorDynamic", kPlain, QStringLiteral("Dynamic"));
    row("colorDefault", kPlain, QStringLiteral("Default"));
    row("colorCustom", kPlain, QStringLiteral("Custom"));
    row("colorPalette", kPlain, QStringLiteral("Palette"));
    row("colorPickerCustom", kPlain, QStringLiteral("Custom"));
    row("dynamicColor", kPlain, QStringLiteral("Dynamic color"));
    row("navigationBar", kPlain, QStringLiteral("Navigation bar"));
    row("slideshow", kPlain, QStringLiteral("Slideshow"));
    row("network", kPlain, QStringLiteral("Network"));
    row("colorsAndUi", kPlain, QStringLiteral("Colors & UI"));
    row("application", kPlain, QStringLiteral("Application"));
    row("deviceName", kPlain, QStringLiteral("Device name"));
    row("hideUnpairedDevices", kPlain, QStringLiteral("Hide unpaired devices"));
    row("blockPairingRequests", kPlain, QStringLiteral("Block pairing requests"));
    row("networkLogAndInfo", kPlain, QStringLiteral("Network log & info"));
    row("maxUnpinnedAlbums", kPlain, QStringLiteral("Maximum unpinned albums"));
    row("clearUnpinnedAlbums", kPlain, QStringLiteral("Clear unpinned albums"));
    row("autostart", kPlain, QStringLiteral("Autostart on system startup"));
    row("keepRunningInBackground", kPlain, QStringLiteral("Keep running in the background"));
    row("showWelcomeAgain", kPlain, QStringLiteral("Show welcome again"));
    row("startupSettingsFailed", kPlain, QStringLiteral("Failed to edit startup settings"));
    row("settingsNotSaved", kPlain,
        QStringLiteral("Settings could not be saved. Make sure the disk has free space."));
    row("settingsStartedAsNew", kPlain,
        QStringLiteral(
            "The settings could not be read and were reset. Devices must be paired again."));
    row("startupFailed", kPlain, QStringLiteral("Vistafold could not start."));
    row("deviceNameHint", kPlain, QStringLiteral("Other devices see this device as:"));
    row("reset", kPlain, QStringLiteral("Reset"));
    row("resetSettingsQuestion", kPlain, QStringLiteral("Reset settings?"));
    row("resetSettingsWarning", kPlain,
        QStringLiteral("Warning:\n- Recent albums will be cleared.\n- Paired devices will be "
                       "removed.\n- Settings will be reset to their defaults.\n\nRestart the app "
                       "for these changes to take effect."));
    row("portAndDiscovery", kPlain, QStringLiteral("Port & Discovery"));
    row("updateFirewallRulesLabel", kPlain, QStringLiteral("Update Firewall Rules"));
    row("portPlaceholder", kPlain, QStringLiteral("#port (e.g. 41287)"));
    row("portDescription", kPlain,
        QStringLiteral(
            "Vistafold uses this TCP port to receive incoming requests. Use the same port for all "
            "Vistafold instances on your local network. Traffic is end-to-end encrypted."));
    row("multicastDiscovery", kPlain, QStringLiteral("Multicast Discovery"));
    row("multicastPlaceholder", kPlain, QStringLiteral("IP[:port] (e.g. 224.0.0.192)"));
    row("multicastDescription", kPlain,
        QStringLiteral(
            "Vistafold uses this multicast group for device discovery and announcements over UDP. "
            "You can specify the multicast port after a colon. If omitted, it uses the TCP port."));
    row("bonjourDiscovery", kPlain, QStringLiteral("Bonjour/mDNS Discovery"));
    row("networkScanDescription", kPlain,
        QStringLiteral(
            "Find devices on the local network when UDP multicast is unavailable or blocked."));
    row("networkScan", kPlain, QStringLiteral("Network Scan"));
    row("ipRangeLabel", kPlain, QStringLiteral("IP range (e.g. 192.168.0.1-99)"));
    row("ipRangeHint", kPlain,
        QStringLiteral("If your devices usually receive IP addresses in a specific range, enter "
                       "that range to reduce scanning time. If left blank, Vistafold scans "
                       "addresses from X.X.X.0 through X.X.X.255."));
    row("invalidIpRange", kPlain, QStringLiteral("Invalid IP range"));
    row("portLabel", kPlain, QStringLiteral("Port"));
    row("serverError", kPlain, QStringLiteral("Server Error"));
    row("serverUnreachableHint", kPlain,
        QStringLiteral("Other devices cannot connect. Select \"Restart Server\" to fix this."));
    row("restartServerLabel", kPlain, QStringLiteral("Restart Server"));
    row("serverRestarted", kPlain, QStringLiteral("Server restarted"));
    row("devices", kPlain, QStringLiteral("Devices"));
    row("addDevice", kPlain, QStringLiteral("Add device"));
    row("noPairedDevices", kPlain, QStringLiteral("No paired devices"));
    row("noUnpairedDevices", kPlain, QStringLiteral("No unpaired devices"));
    row("lookUpIpAddress", kPlain, QStringLiteral("Look up IP address"));
    row("devicePlaceholder", kPlain, QStringLiteral("IP[:port] (e.g. 192.168.0.1)"));
    row("portOptionalDefault", kArgs, QStringLiteral("The port is optional. Default: 41287."));
    row("failedToConnect", kPlain, QStringLiteral("Failed to connect"));
    row("editName", kPlain, QStringLiteral("Edit name"));
    row("permissions", kPlain, QStringLiteral("Permissions:"));
    row("startShows", kPlain, QStringLiteral("Start shows"));
    row("startShowsDescription", kPlain, QStringLiteral("Open a photo slideshow on this device"));
    row("remoteControl", kPlain, QStringLiteral("Remote control"));
    row("remoteControlDescription", kPlain,
        QStringLiteral("Control an active slideshow on this device remotely"));
    row("hideFromList", kPlain, QStringLiteral("Hide from list"));
    row("nearbyDevices", kPlain, QStringLiteral("Nearby devices"));
    row("filterDevices", kPlain, QStringLiteral("Filter devices"));
    row("showMore", kPlain, QStringLiteral("Show more"));
    row("showLess", kPlain, QStringLiteral("Show less"));
    row("showTooManyPhotos", kPlain, QStringLiteral("A show can hold at most 10,000 photos"));
    row("filteredDevicesHint", kPlain,
        QStringLiteral(
            "Filtered and hidden devices appear here. If a device is missing, make sure it is on "
            "the same network, has Vistafold open, and is not blocked by a firewall."));
    row("thisDevice", kPlain, QStringLiteral("This Device"));
    row("usedTimes", 0, QStringLiteral("Used 0 times"));
    row("usedTimes", 1, QStringLiteral("Used 1 time"));
    row("usedTimes", 2, QStringLiteral("Used 2 times"));
    row("usedTimes", 1234, QStringLiteral("Used 1234 times"));
    row("deviceOffline", kArgs, QStringLiteral("Kitchen {n} %1 is offline"));
    row("pairWithQuestion", kArgs, QStringLiteral("Pair with Kitchen {n} %1?"));
    row("pairingApprovalHint", kPlain,
        QStringLiteral(
            "As soon as your pairing request is approved, you can start shows on this device."));
    row("sendPairingRequest", kPlain, QStringLiteral("Send Pairing Request"));
    row("pairWithThisDevice", kPlain, QStringLiteral("Pair with this device?"));
    row("approve", kPlain, QStringLiteral("Approve"));
    row("decline", kPlain, QStringLiteral("Decline"));
    row("pairingRequestSent", kArgs, QStringLiteral("Pairing request sent to Kitchen {n} %1"));
    row("waitingForApproval", kArgs, QStringLiteral("Waiting for approval on Kitchen {n} %1"));
    row("pairedWith", kArgs, QStringLiteral("Paired with Kitchen {n} %1"));
    row("pairDeclined", kArgs, QStringLiteral("Kitchen {n} %1: Pairing request declined"));
    row("pairBusy", kArgs, QStringLiteral("Kitchen {n} %1: Busy with another request"));
    row("pairFailed", kArgs, QStringLiteral("Could not pair with Kitchen {n} %1"));
    row("pairFailedError", kArgs, QStringLiteral("Kitchen {n} %1: Pairing failed (error #41287)"));
    row("pairFailedInvalidResponse", kArgs,
        QStringLiteral("Kitchen {n} %1: Pairing failed (invalid response)"));
    row("interval", kPlain, QStringLiteral("Interval"));
    row("transition", kPlain, QStringLiteral("Transition"));
    row("loopLabel", kPlain, QStringLiteral("Loop"));
    row("shuffleLabel", kPlain, QStringLiteral("Shuffle"));
    row("saveToRecent", kPlain, QStringLiteral("Save to Recent"));
    row("quickOptions", kPlain, QStringLiteral("Quick Options"));
    row("transitionSlide", kPlain, QStringLiteral("Slide"));
    row("transitionFade", kPlain, QStringLiteral("Fade"));
    row("transitionZoom", kPlain, QStringLiteral("Zoom"));
    row("transitionWipe", kPlain, QStringLiteral("Wipe"));
    row("transitionNone", kPlain, QStringLiteral("None"));
    row("decrease", kPlain, QStringLiteral("Decrease"));
    row("increase", kPlain, QStringLiteral("Increase"));
    row("secondsUnit", 0, QStringLiteral("seconds"));
    row("secondsUnit", 1, QStringLiteral("second"));
    row("secondsUnit", 2, QStringLiteral("seconds"));
    row("secondsUnit", 1234, QStringLiteral("seconds"));
    row("secondsCount", 0, QStringLiteral("0 seconds"));
    row("secondsCount", 1, QStringLiteral("1 second"));
    row("secondsCount", 2, QStringLiteral("2 seconds"));
    row("secondsCount", 1234, QStringLiteral("1234 seconds"));
    row("addPhotosFirst", kPlain, QStringLiteral("Add photos before starting a show"));
    row("preparingPhotos", kPlain, QStringLiteral("Preparing photos…"));
    row("showStartFailed", kArgs, QStringLiteral("Could not start the show on Kitchen {n} %1"));
    row("showBusy", kArgs, QStringLiteral("Kitchen {n} %1: Busy with another show"));
    row("showNoPermission", kArgs,
        QStringLiteral("Kitchen {n} %1: No permission to start the show"));
    row("showNotPaired", kArgs, QStringLiteral("Kitchen {n} %1: Devices are not paired"));
    row("endShowQuestion", kPlain, QStringLiteral("End show?"));
    row("activeSlideshowWillClose", kPlain,
        QStringLiteral("The active slideshow will close on this device."));
    row("receiverSlideshowWillClose", kPlain,
        QStringLiteral("The slideshow will close on the receiving device."));
    row("activeSlideshowWillEndOnQuit", kPlain,
        QStringLiteral("The active slideshow will end before Vistafold closes."));
    row("showCloseUnconfirmed", kArgs,
        QStringLiteral("Could not confirm that the slideshow closed on Kitchen {n} %1. Check the "
                       "connection and try again."));
    row("previous", kPlain, QStringLiteral("Previous"));
    row("nextPhoto", kPlain, QStringLiteral("Next"));
    row("play", kPlain, QStringLiteral("Play"));
    row("pause", kPlain, QStringLiteral("Pause"));
    row("autoplayLabel", kPlain, QStringLiteral("Autoplay"));
    row("fullscreenLabel", kPlain, QStringLiteral("Fullscreen"));
    row("shuffleUnsupported", kPlain,
        QStringLiteral("Shuffle isn’t supported (update the app on both devices)"));
    row("connected", kPlain, QStringLiteral("Connected"));
    row("reconnecting", kPlain, QStringLiteral("Reconnecting…"));
    row("remoteControlDisabled", kPlain, QStringLiteral("Remote control disabled"));
    row("zoomIn", kPlain, QStringLiteral("Zoom In"));
    row("zoomOut", kPlain, QStringLiteral("Zoom Out"));
    row("pin", kPlain, QStringLiteral("Pin"));
    row("unpin", kPlain, QStringLiteral("Unpin"));
    row("rename", kPlain, QStringLiteral("Rename"));
    row("albumName", kPlain, QStringLiteral("Album name"));
    row("openInShow", kPlain, QStringLiteral("Open in Show"));
    row("removeUnavailablePhotos", kPlain, QStringLiteral("Remove unavailable photos"));
    row("namePlusCount", kArgs, QStringLiteral("Kitchen {n} %1 + 41287"));
    row("moreCountLink", kArgs, QStringLiteral("+41287 more ≫"));
    row("moreCount", kArgs, QStringLiteral("+41287 more"));
    row("listView", kPlain, QStringLiteral("List view"));
    row("gridView", kPlain, QStringLiteral("Grid view"));
    row("manifestLoadFailed", kPlain,
        QStringLiteral("The photo list could not be loaded from the other device"));
    row("all", kPlain, QStringLiteral("All"));
    row("noSavedAlbums", kPlain, QStringLiteral("No saved albums yet"));
    row("clear", kPlain, QStringLiteral("Clear"));
    row("startUsingApp", kPlain, QStringLiteral("Start using Vistafold!"));
    row("deleteAlbumQuestion", kPlain, QStringLiteral("Delete album?"));
    row("albumWillBeRemoved", kArgs,
        QStringLiteral("“Kitchen {n} %1” will be removed from Recent."));
    row("deleteSelectedAlbumsQuestion", kPlain, QStringLiteral("Delete selected albums?"));
    row("albumsWillBeRemovedCount", 0, QStringLiteral("0 albums will be removed from Recent."));
    row("albumsWillBeRemovedCount", 1, QStringLiteral("1 album will be removed from Recent."));
    row("albumsWillBeRemovedCount", 2, QStringLiteral("2 albums will be removed from Recent."));
    row("albumsWillBeRemovedCount", 1234,
        QStringLiteral("1234 albums will be removed from Recent."));
    row("clearRecentQuestion", kPlain, QStringLiteral("Clear Recent?"));
    row("allUnpinnedWillBeRemoved", kPlain,
        QStringLiteral("All unpinned albums will be removed from Recent."));
    row("deleteNameQuestion", kArgs, QStringLiteral("Delete Kitchen {n} %1?"));
    row("nameNumber", kArgs, QStringLiteral("Kitchen {n} %1 #41287"));
    row("networkLogAndInfoTitle", kPlain, QStringLiteral("Network Log & Info"));
    row("empty", kPlain, QStringLiteral("Empty"));
    row("copiedToClipboard", kPlain, QStringLiteral("Copied to clipboard"));
    row("ipLabel", kPlain, QStringLiteral("IP"));
    row("os", kPlain, QStringLiteral("OS"));
    row("commandLine", kPlain, QStringLiteral("Command line"));
    row("systemInfo", kPlain, QStringLiteral("System info"));
    row("displays", kPlain, QStringLiteral("Displays"));
    row("selectWholeAlbums", kPlain, QStringLiteral("Select whole albums"));
    row("selectIndividualPhotos", kPlain, QStringLiteral("Select individual photos"));
    row("albums", kPlain, QStringLiteral("Albums"));
    row("album", kPlain, QStringLiteral("Album"));
    row("photos", kPlain, QStringLiteral("Photos"));
    row("noLocalAlbums", kPlain, QStringLiteral("No local photo albums are available."));
    row("photoCount", 0, QStringLiteral("0 photos"));
    row("photoCount", 1, QStringLiteral("1 photo"));
    row("photoCount", 2, QStringLiteral("2 photos"));
    row("photoCount", 1234, QStringLiteral("1234 photos"));
    row("sort", kPlain, QStringLiteral("Sort"));
    row("sortName", kPlain, QStringLiteral("Name"));
    row("sortPhotoCount", kPlain, QStringLiteral("Photos"));
    row("sortDate", kPlain, QStringLiteral("Date"));
    row("photosSelectedCount", 0, QStringLiteral("0 photos selected"));
    row("photosSelectedCount", 1, QStringLiteral("1 photo selected"));
    row("photosSelectedCount", 2, QStringLiteral("2 photos selected"));
    row("photosSelectedCount", 1234, QStringLiteral("1234 photos selected"));
    row("selectAll", kPlain, QStringLiteral("Select all"));
    row("invertSelection", kPlain, QStringLiteral("Invert selection"));
    row("fileInfo", kPlain, QStringLiteral("File Info"));
    row("photoCount2", 0, QStringLiteral("0 photos"));
    row("photoCount2", 1, QStringLiteral("1 photo"));
    row("photoCount2", 2, QStringLiteral("2 photos"));
    row("photoCount2", 1234, QStringLiteral("1234 photos"));
    row("removeUnavailablePhotosQuestion", kPlain, QStringLiteral("Remove unavailable photos?"));
    row("albumUnavailableCount", 0, QStringLiteral("This album contains 0 unavailable photos."));
    row("albumUnavailableCount", 1, QStringLiteral("This album contains 1 unavailable photo."));
    row("albumUnavailableCount", 2, QStringLiteral("This album contains 2 unavailable photos."));
    row("albumUnavailableCount", 1234,
        QStringLiteral("This album contains 1234 unavailable photos."));
    row("selectionUnavailableCount", 0,
        QStringLiteral("The selection contains 0 unavailable photos."));
    row("selectionUnavailableCount", 1,
        QStringLiteral("The selection contains 1 unavailable photo."));
    row("selectionUnavailableCount", 2,
        QStringLiteral("The selection contains 2 unavailable photos."));
    row("selectionUnavailableCount", 1234,
        QStringLiteral("The selection contains 1234 unavailable photos."));
    row("unavailablePhotosRemoved", kPlain, QStringLiteral("Unavailable photos removed"));
    row("allPhotosAvailable", kPlain, QStringLiteral("All photos are available"));
    row("removeUnavailableFailed", kPlain, QStringLiteral("Could not remove unavailable photos"));
    row("unavailableSkippedCount", 0, QStringLiteral("0 unavailable photos were skipped"));
    row("unavailableSkippedCount", 1, QStringLiteral("1 unavailable photo was skipped"));
    row("unavailableSkippedCount", 2, QStringLiteral("2 unavailable photos were skipped"));
    row("unavailableSkippedCount", 1234, QStringLiteral("1234 unavailable photos were skipped"));
    row("noSelectedPhotosAvailable", kPlain,
        QStringLiteral("None of the selected photos are available"));
    return rows;
}

}  // namespace

class TestTextCatalog : public QObject {
    Q_OBJECT
  private slots:
    void englishTexts_data();
    void englishTexts();
    void everyEnglishKeyIsCovered();
    void catalogLevelTexts();
    void sectionsKeepTheirIdentity();
    void sectionsAnswerTheirOwnKeys();
    void metadataNamesItsOwnLocale();
    void localeTextsAndEnglishFallback();
    void localePluralRules();
    void missingPluralUsesEnglishForms();
    void languageWithoutRuleWarnsPerRead();
    void parametersInOnePass();
    void misuseGivesTheKey();
};

void TestTextCatalog::englishTexts_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    for (const EnglishRow& r : englishRows()) {
        QTest::addRow("%s %d", r.key, r.mode) << QString::fromLatin1(r.key) << r.mode << r.expected;
    }
}

void TestTextCatalog::englishTexts() {
    QFETCH(QString, key);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    test::LogCapture log;
    const auto en = englishCatalog();
    if (mode == kPlain) {
        QCOMPARE(en->text(key), expected);
    } else if (mode == kArgs) {
        QCOMPARE(en->format(key, {{"name", kName}, {"n", kNumber}}), expected);
    } else {
        QCOMPARE(en->plural(key, mode), expected);
    }
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join(QLatin1Char('\n'))));
}

void TestTextCatalog::everyEnglishKeyIsCovered() {
    QSet<QString> keys(englishCatalogData()->texts.keyBegin(),
                       englishCatalogData()->texts.keyEnd());
    keys.insert(QStringLiteral("languageName"));
    QCOMPARE(keys.size(), 231);
    QSet<QString> expected;
    for (const EnglishRow& r : englishRows()) {
        expected.insert(QString::fromLatin1(r.key));
    }
    expected.insert(QStringLiteral("deviceTypeNames"));  // checked on its own
    QCOMPARE(keys, expected);
}

void TestTextCatalog::catalogLevelTexts() {
    const auto en = englishCatalog();
    const QStringList names{QStringLiteral("Android"),    QStringLiteral("iOS"),
                            QStringLiteral("Mac"),        QStringLiteral("Windows"),
                            QStringLiteral("Linux"),      QStringLiteral("Unknown"),
                            QStringLiteral("This Device")};
    QStringList first = en->list("deviceTypeNames");
    QCOMPARE(first, names);
    first[6] = QStringLiteral("changed");
    QCOMPARE(en->list("deviceTypeNames").at(6), QStringLiteral("This Device"));
    QCOMPARE(en->list("deviceTypeNames").at(6), en->text("thisDevice"));
    QCOMPARE(en->languageName(), QStringLiteral("English"));
    QCOMPARE(en->text("appName"), QStringLiteral("Vistafold"));
}

void TestTextCatalog::sectionsKeepTheirIdentity() {
    const auto en = englishCatalog();
    QCOMPARE(en->sectionNames().size(), 28);
    int total = 0;
    std::function<void(const TextSection&)> count = [&](const TextSection& s) {
        ++total;
        for (const QString& child : s.childNames()) {
            count(s.section(child));
        }
    };
    for (const QString& name : en->sectionNames()) {
        count(en->section(name));
    }
    QCOMPARE(total, 39);

    const TextSection& common = en->section("commonSection");
    QCOMPARE(&en->section("commonSection"), &common);
    const TextSection& third =
        en->section("welcomeSection").section("welcomeSlidesSection").section("thirdSlideSection");
    QCOMPARE(third.path(), QStringLiteral("welcomeSection/welcomeSlidesSection/thirdSlideSection"));
    QCOMPARE(
        &en->section("welcomeSection").section("welcomeSlidesSection").section("thirdSlideSection"),
        &third);
    QCOMPARE(&third.catalog(), en.get());

    // A rebuilt catalog of the same language has sections of its own.
    const auto rebuilt = englishCatalog();
    QVERIFY(&rebuilt->section("commonSection") != &common);

    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, en->section("noSuchSection"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, en->section("themeModeSection"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, common.section("themeModeSection"));
}

void TestTextCatalog::sectionsAnswerTheirOwnKeys() {
    const auto en = englishCatalog();
    const TextSection& themes = en->section("settingsSection").section("themeModeSection");
    QCOMPARE(themes.text("themeSystem"), QStringLiteral("System"));
    QCOMPARE(en->section("settingsSection").section("languageChoiceSection").text("languageSystem"),
             QStringLiteral("System"));
    QCOMPARE(en->section("errorsSection").format("deviceOffline", {{"name", QStringLiteral("TV")}}),
             QStringLiteral("TV is offline"));
    QCOMPARE(en->section("recentSection").plural("usedTimes", 1), QStringLiteral("Used 1 time"));
    test::LogCapture log;
    QCOMPARE(themes.text("cancel"), QStringLiteral("cancel"));
    QVERIFY(log.contains(QStringLiteral("not in settingsSection/themeModeSection")));
}

void TestTextCatalog::metadataNamesItsOwnLocale() {
    const auto en = englishCatalog();
    QCOMPARE(en->metadata().locale, AppLocale::en);
    QVERIFY(en->metadata().overrides.isEmpty());
    QVERIFY(!en->metadata().cardinalResolver);

    const auto de = catalogOf(AppLocale::de, kGermanEmpty, &fallbackPluralResolver);
    QCOMPARE(de->metadata().locale, AppLocale::de);
    QVERIFY(de->metadata().overrides.isEmpty());
    QVERIFY(de->metadata().cardinalResolver);
    QCOMPARE(de->languageName(), QStringLiteral("Deutsch"));
    QCOMPARE(de->text("languageName"), QStringLiteral("Deutsch"));
    QCOMPARE(de->pluralLanguageCode(), QStringLiteral("de"));

    const auto withOverrides =
        catalogOf(AppLocale::de, kGermanEmpty, {},
                  CatalogOverrides{{QStringLiteral("ok"), QStringLiteral("Okay")}});
    QCOMPARE(withOverrides->text("ok"), QStringLiteral("Okay"));
}

void TestTextCatalog::localeTextsAndEnglishFallback() {
    const auto ja = catalogOf(AppLocale::ja, R"({"locale": "ja", "languageName": "日本語",
        "pluralForms": ["other"], "texts": {
          "appName": "Vistafold",
          "deviceTypeNames": ["Android", "iOS", "Mac", "Windows", "Linux", "不明", "このデバイス"],
          "commonSection": {"set": "設定"},
          "settingsSection": {"settings": "設定"},
          "pairingConfirmSection": {"pairWithQuestion": "{name} とペアリングしますか？"}
        }})");
    QCOMPARE(ja->text("set"), QStringLiteral("設定"));
    QCOMPARE(ja->text("set"), ja->text("settings"));
    QCOMPARE(ja->section("commonSection").text("set"), QStringLiteral("設定"));
    QCOMPARE(ja->text("cancel"), QStringLiteral("Cancel"));
    QCOMPARE(ja->format("pairWithQuestion", {{"name", QStringLiteral("TV")}}),
             QStringLiteral("TV とペアリングしますか？"));
    QCOMPARE(ja->list("deviceTypeNames").at(6), QStringLiteral("このデバイス"));
    QCOMPARE(ja->list("deviceTypeNames").at(3), QStringLiteral("Windows"));
    QCOMPARE(ja->pluralLanguageCode(), QStringLiteral("ja"));
    QCOMPARE(catalogOf(AppLocale::zhHant, R"({"locale": "zh-Hant", "languageName": "繁體中文",
        "pluralForms": ["other"], "texts": {}})")
                 ->pluralLanguageCode(),
             QStringLiteral("zh"));
}

void TestTextCatalog::localePluralRules() {
    const auto ru = catalogOf(AppLocale::ru, R"({"locale": "ru", "languageName": "Русский",
        "pluralForms": ["one", "few", "many", "other"], "texts": {
          "albumSelectionSection": {"photoCount": {"one": "{n} one", "few": "{n} few",
                                                   "many": "{n} many", "other": "{n} other"}}
        }})");
    QCOMPARE(ru->plural("photoCount", 21), QStringLiteral("21 one"));
    QCOMPARE(ru->plural("photoCount", 12), QStringLiteral("12 many"));
    QCOMPARE(ru->plural("photoCount", 0), QStringLiteral("0 many"));
    QCOMPARE(ru->plural("photoCount", 3), QStringLiteral("3 few"));

    const char* arabic = R"({"locale": "ar", "languageName": "العربية",
        "pluralForms": ["zero", "one", "two", "few", "many", "other"], "texts": {
          "albumSelectionSection": {"photoCount": {"zero": "لا توجد صور", "one": "{n} one",
            "two": "صورتان", "few": "{n} few", "many": "{n} many", "other": "{n} other"}}
        }})";
    const auto ar = catalogOf(AppLocale::ar, arabic, &fallbackPluralResolver);
    QCOMPARE(ar->plural("photoCount", 0), QStringLiteral("لا توجد صور"));
    QCOMPARE(ar->plural("photoCount", 2), QStringLiteral("2 other"));
    QCOMPARE(ar->plural("photoCount", 5), QStringLiteral("5 other"));
    // Without the installed resolver the built-in Arabic rule shows every form.
    const auto arBuiltIn = catalogOf(AppLocale::ar, arabic);
    QCOMPARE(arBuiltIn->plural("photoCount", 2), QStringLiteral("صورتان"));
    QCOMPARE(arBuiltIn->plural("photoCount", 5), QStringLiteral("5 few"));

    const auto fr = catalogOf(AppLocale::fr, R"({"locale": "fr", "languageName": "Français",
        "pluralForms": ["one", "other"], "texts": {
          "albumSelectionSection": {"photoCount": {"one": "{n} photo", "other": "{n} photos"}}
        }})");
    QCOMPARE(fr->plural("photoCount", 0), QStringLiteral("0 photo"));
    QCOMPARE(fr->plural("photoCount", 2), QStringLiteral("2 photos"));

    const auto ko = catalogOf(AppLocale::ko, kKoreanPhotoCount, &fallbackPluralResolver);
    QCOMPARE(ko->plural("photoCount", 1), QStringLiteral("사진 1장"));
    QCOMPARE(ko->plural("photoCount", 12), QStringLiteral("사진 12장"));
}

void TestTextCatalog::missingPluralUsesEnglishForms() {
    const char* empty = R"({"locale": "ko", "languageName": "한국어", "pluralForms": ["other"],
        "texts": {}})";
    test::LogCapture log;
    // With no resolver the English rule decides, and no warning is written.
    const auto ko = catalogOf(AppLocale::ko, empty);
    QCOMPARE(ko->plural("photoCount", 1), QStringLiteral("1 photo"));
    QCOMPARE(ko->plural("photoCount", 0), QStringLiteral("0 photos"));
    QVERIFY(log.lines().isEmpty());
    // The catalog's own resolver decides when it has one.
    const auto koResolved = catalogOf(AppLocale::ko, empty, [](qint64, const PluralForms& forms) {
        return *forms[PluralForm::other];
    });
    QCOMPARE(koResolved->plural("photoCount", 1), QStringLiteral("1 photos"));
}

void TestTextCatalog::languageWithoutRuleWarnsPerRead() {
    test::LogCapture log;
    const auto ko = catalogOf(AppLocale::ko, kKoreanPhotoCount);
    QCOMPARE(ko->plural("photoCount", 3), QStringLiteral("사진 3장"));
    QCOMPARE(ko->plural("photoCount", 4), QStringLiteral("사진 4장"));
    int warnings = 0;
    for (const QString& line : log.lines()) {
        warnings +=
            line.contains(QStringLiteral("Resolver for <lang = ko> not specified!")) ? 1 : 0;
    }
    QCOMPARE(warnings, 2);
    log.clear();
    const auto installed = catalogOf(AppLocale::ko, kKoreanPhotoCount, &fallbackPluralResolver);
    installed->plural("photoCount", 3);
    QVERIFY(log.lines().isEmpty());
}

void TestTextCatalog::parametersInOnePass() {
    const auto en = englishCatalog();
    QCOMPARE(en->format("pairFailedError", {{"name", QStringLiteral("{n} and %1")}, {"n", -1}}),
             QStringLiteral("{n} and %1: Pairing failed (error #-1)"));
    QCOMPARE(en->format("showBusy", {{"name", QString()}}),
             QStringLiteral(": Busy with another show"));
    QCOMPARE(en->format("version", {{"name", QString()}}), QStringLiteral("Version: "));
    QCOMPARE(en->format("portOptionalDefault", {{"n", 41287}}),
             QStringLiteral("The port is optional. Default: 41287."));
    QCOMPARE(en->format("albumWillBeRemoved", {{"name", QStringLiteral("“Summer” {name}")}}),
             QStringLiteral("““Summer” {name}” will be removed from Recent."));
    // A missing value leaves its placeholder in place.
    QCOMPARE(en->text("deviceOffline"), QStringLiteral("{name} is offline"));
    QCOMPARE(en->plural("photoCount", 1234), QStringLiteral("1234 photos"));
}

void TestTextCatalog::misuseGivesTheKey() {
    const auto en = englishCatalog();
    test::LogCapture log;
    QCOMPARE(en->text("noSuchKey"), QStringLiteral("noSuchKey"));
    QCOMPARE(en->text("photoCount"), QStringLiteral("photoCount"));
    QCOMPARE(en->plural("cancel", 2), QStringLiteral("cancel"));
    QCOMPARE(en->list("cancel"), QStringList{QStringLiteral("cancel")});
    QCOMPARE(log.lines().size(), 4);
}

QTEST_GUILESS_MAIN(TestTextCatalog)
#include "tst_text_catalog.moc"
