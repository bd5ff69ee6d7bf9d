#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/base/app_container.h"
#include "app/identity/security_context.h"
#include "app/settings/key_value_store.h"
#include "app/settings/settings_state.h"

namespace vf {

// Settings keys.
namespace keys {
inline const QString alias = QStringLiteral("alias");
inline const QString port = QStringLiteral("port");
inline const QString multicastScan = QStringLiteral("multicast_scan");
inline const QString mdnsScan = QStringLiteral("mdns_scan");
inline const QString multicastGroup = QStringLiteral("multicast_group");
inline const QString multicastPort = QStringLiteral("multicast_port");
inline const QString fullNetScan = QStringLiteral("full_net_scan");
inline const QString scanIpRange = QStringLiteral("scan_ip_range");
inline const QString themeMode = QStringLiteral("theme_mode");
inline const QString primaryColor = QStringLiteral("primary_color");
inline const QString locale = QStringLiteral("locale");
inline const QString autostart = QStringLiteral("autostart");
inline const QString closeToTray = QStringLiteral("close_to_tray");
inline const QString blockUnpaired = QStringLiteral("block_unpaired");
inline const QString hideUnpaired = QStringLiteral("hide_unpaired");
inline const QString hideDeviceTypes = QStringLiteral("hide_device_types");
inline const QString saveToRecent = QStringLiteral("save_to_recent");
inline const QString recentZoom = QStringLiteral("recent_zoom");
inline const QString slideshowAutoplay = QStringLiteral("slideshow_autoplay");
inline const QString slideshowInterval = QStringLiteral("slideshow_interval");
inline const QString slideshowTransitionType = QStringLiteral("slideshow_transition_type");
inline const QString slideshowLoop = QStringLiteral("slideshow_loop");
inline const QString slideshowShuffle = QStringLiteral("slideshow_shuffle");
inline const QString slideshowFullscreen = QStringLiteral("slideshow_fullscreen");
inline const QString recentMaxEntries = QStringLiteral("recent_max_entries");
inline const QString version = QStringLiteral("version");
inline const QString welcomeCompleted = QStringLiteral("welcome_completed");
inline const QString key = QStringLiteral("key");
inline const QString cert = QStringLiteral("cert");
inline const QString fingerprint = QStringLiteral("fingerprint");
inline const QString windowDimensions = QStringLiteral("window_dimensions");
inline const QString devices = QStringLiteral("devices");
// The identifier a second start must present to the show route.
inline const QString appIdentifier = QStringLiteral("app_identifier");
}  // namespace keys

int clampSlideshowInterval(qint64 seconds);  // 3..60
int clampRecentMaxEntries(qint64 entries);   // 5..100

// How the settings reach the interface language. Defaults: the real
// language switching; tests replace them.
struct LocaleHooks {
    std::function<QCoro::Task<>(QString)> setLocaleRaw;
    std::function<QCoro::Task<>()> useDeviceLocale;
    std::function<QCoro::Task<>(AppLocale)> switchLocale;
};
LocaleHooks defaultLocaleHooks();

// Typed access to the settings store, with the defaults and clamps of each
// key. Reads are synchronous; writes change the store's memory at once and
// complete when persisted. A value of the wrong type reads as missing (with
// a WARNING) and is left in the file.
class PersistenceService {
  public:
    explicit PersistenceService(std::unique_ptr<KeyValueStore> store,
                                LocaleHooks locale = defaultLocaleHooks());

    KeyValueStore& store() { return *store_; }

    QString readAlias() const;
    int readPort() const;
    bool readMulticastScan() const;
    bool readMdnsScan() const;
    QString readMulticastGroup() const;
    std::optional<int> readMulticastPort() const;
    bool readFullNetScan() const;
    std::optional<QString> readScanIpRange() const;
    ThemeMode readThemeMode() const;
    std::optional<quint32> readPrimaryColor() const;
    std::optional<AppLocale> readLocale() const;
    bool readAutostart() const;
    bool readCloseToTray() const;
    bool readBlockUnpaired() const;
    bool readHideUnpaired() const;
    int readHideDeviceTypes() const;
    bool readSaveToRecent() const;
    int readRecentZoom() const;
    bool readSlideshowAutoplay() const;
    int readSlideshowInterval() const;
    SlideshowTransitionType readSlideshowTransitionType() const;
    bool readSlideshowLoop() const;
    bool readSlideshowShuffle() const;
    bool readSlideshowFullscreen() const;
    int readRecentMaxEntries() const;

    // All 25 reads, in field order.
    SettingsState readSettingsState() const;

    QCoro::Task<> saveDeviceName(QString name);
    QCoro::Task<> savePort(int port);
    QCoro::Task<> saveMulticastScan(bool on);
    QCoro::Task<> saveMdnsScan(bool on);
    QCoro::Task<> saveMulticastGroup(QString group);
    QCoro::Task<> saveMulticastPort(std::optional<int> port);
    QCoro::Task<> saveFullNetScan(bool on);
    QCoro::Task<> saveScanIpRange(std::optional<QString> range);
    QCoro::Task<> saveThemeMode(ThemeMode mode);
    QCoro::Task<> savePrimaryColor(std::optional<quint32> argb);
    QCoro::Task<> saveLocale(std::optional<AppLocale> locale);
    QCoro::Task<> saveAutostart(bool on);
    QCoro::Task<> saveCloseToTray(bool on);
    QCoro::Task<> saveBlockUnpaired(bool on);
    QCoro::Task<> saveHideUnpaired(bool on);
    QCoro::Task<> saveHideDeviceTypes(int mask);
    QCoro::Task<> saveSaveToRecent(bool on);
    QCoro::Task<> saveRecentZoom(int zoom);
    QCoro::Task<> saveSlideshowAutoplay(bool on);
    QCoro::Task<> saveSlideshowInterval(int seconds);
    QCoro::Task<> saveSlideshowTransitionType(SlideshowTransitionType type);
    QCoro::Task<> saveSlideshowLoop(bool on);
    QCoro::Task<> saveSlideshowShuffle(bool on);
    QCoro::Task<> saveSlideshowFullscreen(bool on);
    QCoro::Task<> saveRecentMaxEntries(int entries);

    // The identity under `key`, `cert` and `fingerprint`; throws when one is missing.
    StoredSecurityContext readSecurityContext() const;

    bool readWelcomeCompleted() const;
    QCoro::Task<> setWelcomeCompleted();

    std::optional<QString> readWindowDimensions() const;
    QCoro::Task<> saveWindowDimensions(QString json);

    QStringList readDevices() const;
    QCoro::Task<> saveDevices(QStringList devices);

    // Removes every key of the application from the store.
    QCoro::Task<> clearAllSettings();

    // Typed raw reads: the value when it has that type, else none (a value
    // of another type is reported once at WARNING).
    std::optional<bool> readBool(const QString& key) const;
    std::optional<qint64> readInt(const QString& key) const;
    std::optional<double> readDouble(const QString& key) const;
    std::optional<QString> readString(const QString& key) const;
    std::optional<QStringList> readStringList(const QString& key) const;

  private:
    std::unique_ptr<KeyValueStore> store_;
    LocaleHooks locale_;
};

// How initPersistence reaches the outside: the store, the language, the
// identity and the computer name. Tests replace any of them.
struct PersistenceHooks {
    std::function<std::unique_ptr<KeyValueStore>()> openStore;  // default: the JSON file
    std::optional<LocaleHooks> locale;
    std::function<StoredSecurityContext()> createIdentity;
    std::function<QString()> defaultAlias;
};

// The settings file: <application-data folder>/settings.json.
QString settingsFilePath();

// Opens the store, applies the stored or the device language, writes the
// first-start values, creates a missing identity and a missing alias.
QCoro::Task<std::shared_ptr<PersistenceService>> initPersistence(PersistenceHooks hooks = {});

extern const Provider<PersistenceService> persistenceProvider;  // start-up value only

}  // namespace vf
