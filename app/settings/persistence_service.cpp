/*
 * Turns a key-value store into typed settings. Reads go through typed(), which accepts a value
 * only in the expected type, and then through a default, a clamp or a name lookup, so a missing or
 * mistyped setting yields a usable value or none. Saves each touch one key and return a task to
 * await. initPersistence builds the service at start-up and has to finish before
 * readSecurityContext is called, because it creates the identity where one is lacking.
 * SettingsNotifier sits on top: it loads the whole record with readSettingsState and then saves
 * single fields.
 */
#include "app/settings/persistence_service.h"

#include <QDir>

#include "app/base/device_info.h"
#include "app/base/logging.h"
#include "app/base/package_info.h"
#include "app/base/port_range.h"
#include "app/i18n/locale_switching.h"
#include "app/identity/security_identity.h"

namespace vf {

namespace {

// The type must match exactly, with no conversion: an integer in the store is not accepted where T
// is double, nor the text "true" where T is bool. typeName serves only the log message.
template <class T>
std::optional<T> typed(const KeyValueStore& store, const QString& key, const char* typeName) {
    const std::optional<StoreValue> v = store.value(key);
    if (!v) {
        // Tells a key that exists but cannot be read from one that is absent. An absent key is
        // normal, since the callers have defaults, and so it is not logged.
        if (store.contains(key)) {
            loggers::init().warning(QStringLiteral("Setting ") + key +
                                    QStringLiteral(" has an unreadable value and is ignored"));
        }
        return std::nullopt;
    }
    // get_if gives null for another type instead of throwing, which leaves room for the warning
    // below.
    if (const T* t = std::get_if<T>(&*v)) {
        return *t;
    }
    loggers::init().warning(QStringLiteral("Setting ") + key + QStringLiteral(" does not hold ") +
                            QString::fromLatin1(typeName) + QStringLiteral(" and is ignored"));
    return std::nullopt;
}

}  // namespace

// Clamps in 64 bits before narrowing. 1 becomes 3 and 90 becomes 60; 4294967301 also becomes 60,
// whereas narrowing first would turn it into a plausible 5.
int clampSlideshowInterval(qint64 seconds) {
    return static_cast<int>(std::clamp<qint64>(seconds, 3, 60));
}
// Applied when reading and when saving, so a value edited in the file is bounded too: 0 gives 5
// and 500 gives 100.
int clampRecentMaxEntries(qint64 entries) {
    return static_cast<int>(std::clamp<qint64>(entries, 5, 100));
}

// The lambdas are no coroutines themselves; they hand on the task of the function they call, so
// awaiting a hook awaits the real switch.
LocaleHooks defaultLocaleHooks() {
    return LocaleHooks{[](QString tag) { return setLocaleRaw(tag); },
                       [] { return useDeviceLocale(); },
                       [](AppLocale l) { return switchLocale(l); }};
}

// Takes sole ownership of the store, which must not be null: the methods dereference it without a
// check.
PersistenceService::PersistenceService(std::unique_ptr<KeyValueStore> store, LocaleHooks locale)
    : store_(std::move(store)), locale_(std::move(locale)) {}

std::optional<bool> PersistenceService::readBool(const QString& key) const {
    return typed<bool>(*store_, key, "a boolean");
}
std::optional<qint64> PersistenceService::readInt(const QString& key) const {
    return typed<qint64>(*store_, key, "an integer");
}
std::optional<double> PersistenceService::readDouble(const QString& key) const {
    return typed<double>(*store_, key, "a number");
}
std::optional<QString> PersistenceService::readString(const QString& key) const {
    return typed<QString>(*store_, key, "a text");
}
std::optional<QStringList> PersistenceService::readStringList(const QString& key) const {
    return typed<QStringList>(*store_, key, "a list of texts");
}

QString PersistenceService::readAlias() const {
    return readString(keys::alias).value_or(kDefaultDeviceName);
}
// The optional goes to clampPort as it is, so that function also settles what a missing port
// becomes.
int PersistenceService::readPort() const {
    return clampPort(readInt(keys::port));
}
bool PersistenceService::readMulticastScan() const {
    return readBool(keys::multicastScan).value_or(true);
}
bool PersistenceService::readMdnsScan() const {
    return readBool(keys::mdnsScan).value_or(true);
}
QString PersistenceService::readMulticastGroup() const {
    return readString(keys::multicastGroup).value_or(kDefaultMulticastGroup);
}
// Has no default of its own, unlike readPort: a missing value stays none.
std::optional<int> PersistenceService::readMulticastPort() const {
    return validPortOrNone(readInt(keys::multicastPort));
}
bool PersistenceService::readFullNetScan() const {
    return readBool(keys::fullNetScan).value_or(true);
}
std::optional<QString> PersistenceService::readScanIpRange() const {
    return readString(keys::scanIpRange);
}
// A missing key and a name that themeModeFromName does not know both end as the system theme.
ThemeMode PersistenceService::readThemeMode() const {
    const auto name = readString(keys::themeMode);
    return name ? themeModeFromName(*name).value_or(ThemeMode::system) : ThemeMode::system;
}
std::optional<quint32> PersistenceService::readPrimaryColor() const {
    const auto v = readInt(keys::primaryColor);
    if (!v) {
        return std::nullopt;
    }
    // Keeps the low 32 bits, so a colour stored as a negative number still reads correctly:
    // -16777216 becomes 0xFF000000. Values written by savePrimaryColor are not negative and come
    // back unchanged.
    return static_cast<quint32>(static_cast<quint64>(*v) & 0xFFFFFFFFu);
}
std::optional<AppLocale> PersistenceService::readLocale() const {
    const auto tag = readString(keys::locale);
    return tag ? appLocaleFromTag(*tag) : std::nullopt;
}
bool PersistenceService::readAutostart() const {
    return readBool(keys::autostart).value_or(true);
}
bool PersistenceService::readCloseToTray() const {
    return readBool(keys::closeToTray).value_or(true);
}
bool PersistenceService::readBlockUnpaired() const {
    return readBool(keys::blockUnpaired).value_or(false);
}
bool PersistenceService::readHideUnpaired() const {
    return readBool(keys::hideUnpaired).value_or(false);
}
// A bit mask as built by hideDeviceTypesMask. A stored 0 hides nothing and differs from a missing
// key, which gives the default mask.
int PersistenceService::readHideDeviceTypes() const {
    return static_cast<int>(readInt(keys::hideDeviceTypes).value_or(kDefaultHideDeviceTypes));
}
bool PersistenceService::readSaveToRecent() const {
    return readBool(keys::saveToRecent).value_or(true);
}
int PersistenceService::readRecentZoom() const {
    return static_cast<int>(readInt(keys::recentZoom).value_or(0));
}
bool PersistenceService::readSlideshowAutoplay() const {
    return readBool(keys::slideshowAutoplay).value_or(true);
}
// The default of 5 is used for a missing or mistyped key; a number out of range is pulled to the
// nearest bound instead.
int PersistenceService::readSlideshowInterval() const {
    return clampSlideshowInterval(readInt(keys::slideshowInterval).value_or(5));
}
SlideshowTransitionType PersistenceService::readSlideshowTransitionType() const {
    const auto name = readString(keys::slideshowTransitionType);
    return name ? slideshowTransitionTypeFromName(*name).value_or(SlideshowTransitionType::slide)
                : SlideshowTransitionType::slide;
}
bool PersistenceService::readSlideshowLoop() const {
    return readBool(keys::slideshowLoop).value_or(true);
}
bool PersistenceService::readSlideshowShuffle() const {
    return readBool(keys::slideshowShuffle).value_or(false);
}
bool PersistenceService::readSlideshowFullscreen() const {
    return readBool(keys::slideshowFullscreen).value_or(true);
}
int PersistenceService::readRecentMaxEntries() const {
    return clampRecentMaxEntries(readInt(keys::recentMaxEntries).value_or(20));
}

// Runs at start and again after the settings are cleared. A field added to SettingsState needs a
// line here, or its stored value is not loaded.
SettingsState PersistenceService::readSettingsState() const {
    SettingsState s;
    s.deviceName = readAlias();
    s.port = readPort();
    s.multicastScan = readMulticastScan();
    s.mdnsScan = readMdnsScan();
    s.multicastGroup = readMulticastGroup();
    s.multicastPort = readMulticastPort();
    s.fullNetScan = readFullNetScan();
    s.scanIpRange = readScanIpRange();
    s.themeMode = readThemeMode();
    s.primaryColor = readPrimaryColor();
    s.locale = readLocale();
    s.autostart = readAutostart();
    s.closeToTray = readCloseToTray();
    s.blockUnpaired = readBlockUnpaired();
    s.hideUnpaired = readHideUnpaired();
    s.hideDeviceTypes = readHideDeviceTypes();
    s.saveToRecent = readSaveToRecent();
    s.recentZoom = readRecentZoom();
    s.slideshowAutoplay = readSlideshowAutoplay();
    s.slideshowInterval = readSlideshowInterval();
    s.slideshowTransitionType = readSlideshowTransitionType();
    s.slideshowLoop = readSlideshowLoop();
    s.slideshowShuffle = readSlideshowShuffle();
    s.slideshowFullscreen = readSlideshowFullscreen();
    s.recentMaxEntries = readRecentMaxEntries();
    return s;
}

namespace {
// An unset option is stored as an absent key, so the next read gives none again. The store and the
// key are references held across the co_await and must outlive the task; the callers pass the
// service's own store and the global key strings. The value is taken by copy for the same reason.
QCoro::Task<> setOrRemove(KeyValueStore& store, const QString& key, std::optional<StoreValue> v) {
    if (v) {
        co_await store.setValue(key, std::move(*v));
    } else {
        co_await store.remove(key);
    }
}
}  // namespace

// Like the other one-line saves, this is no coroutine: it returns the store's own task, so a
// failure there reaches whoever awaits it.
QCoro::Task<> PersistenceService::saveDeviceName(QString name) {
    return store_->setValue(keys::alias, name);
}
// Writes the port as given; SettingsNotifier::setPort clamps it beforehand and readPort does so
// again. The cast to qint64 matters, because readInt accepts that type only.
QCoro::Task<> PersistenceService::savePort(int port) {
    return store_->setValue(keys::port, qint64(port));
}
QCoro::Task<> PersistenceService::saveMulticastScan(bool on) {
    return store_->setValue(keys::multicastScan, on);
}
QCoro::Task<> PersistenceService::saveMdnsScan(bool on) {
    return store_->setValue(keys::mdnsScan, on);
}
QCoro::Task<> PersistenceService::saveMulticastGroup(QString group) {
    return store_->setValue(keys::multicastGroup, group);
}
QCoro::Task<> PersistenceService::saveMulticastPort(std::optional<int> port) {
    // Both branches need one common type, hence the explicit optional around the StoreValue.
    return setOrRemove(*store_, keys::multicastPort,
                       port ? std::optional<StoreValue>(qint64(*port)) : std::nullopt);
}
QCoro::Task<> PersistenceService::saveFullNetScan(bool on) {
    return store_->setValue(keys::fullNetScan, on);
}
QCoro::Task<> PersistenceService::saveScanIpRange(std::optional<QString> range) {
    return setOrRemove(*store_, keys::scanIpRange,
                       range ? std::optional<StoreValue>(*range) : std::nullopt);
}
QCoro::Task<> PersistenceService::saveThemeMode(ThemeMode mode) {
    return store_->setValue(keys::themeMode, themeModeName(mode));
}
QCoro::Task<> PersistenceService::savePrimaryColor(std::optional<quint32> argb) {
    return setOrRemove(*store_, keys::primaryColor,
                       argb ? std::optional<StoreValue>(qint64(*argb)) : std::nullopt);
}
QCoro::Task<> PersistenceService::saveLocale(std::optional<AppLocale> locale) {
    if (!locale) {
        // The language changes before the store does, so when the switch throws, the saved choice
        // stays as it was. Removing the key makes the next start follow the device language again.
        co_await locale_.useDeviceLocale();
        co_await store_->remove(keys::locale);
    } else {
        co_await locale_.switchLocale(*locale);
        co_await store_->setValue(keys::locale, appLocaleTag(*locale));
    }
}
QCoro::Task<> PersistenceService::saveAutostart(bool on) {
    return store_->setValue(keys::autostart, on);
}
QCoro::Task<> PersistenceService::saveCloseToTray(bool on) {
    return store_->setValue(keys::closeToTray, on);
}
QCoro::Task<> PersistenceService::saveBlockUnpaired(bool on) {
    return store_->setValue(keys::blockUnpaired, on);
}
QCoro::Task<> PersistenceService::saveHideUnpaired(bool on) {
    return store_->setValue(keys::hideUnpaired, on);
}
QCoro::Task<> PersistenceService::saveHideDeviceTypes(int mask) {
    return store_->setValue(keys::hideDeviceTypes, qint64(mask));
}
QCoro::Task<> PersistenceService::saveSaveToRecent(bool on) {
    return store_->setValue(keys::saveToRecent, on);
}
QCoro::Task<> PersistenceService::saveRecentZoom(int zoom) {
    return store_->setValue(keys::recentZoom, qint64(zoom));
}
QCoro::Task<> PersistenceService::saveSlideshowAutoplay(bool on) {
    return store_->setValue(keys::slideshowAutoplay, on);
}
QCoro::Task<> PersistenceService::saveSlideshowInterval(int seconds) {
    return store_->setValue(keys::slideshowInterval, qint64(clampSlideshowInterval(seconds)));
}
QCoro::Task<> PersistenceService::saveSlideshowTransitionType(SlideshowTransitionType type) {
    return store_->setValue(keys::slideshowTransitionType, slideshowTransitionTypeName(type));
}
QCoro::Task<> PersistenceService::saveSlideshowLoop(bool on) {
    return store_->setValue(keys::slideshowLoop, on);
}
QCoro::Task<> PersistenceService::saveSlideshowShuffle(bool on) {
    return store_->setValue(keys::slideshowShuffle, on);
}
QCoro::Task<> PersistenceService::saveSlideshowFullscreen(bool on) {
    return store_->setValue(keys::slideshowFullscreen, on);
}
// Clamped here as well, so the store holds the same number that readRecentMaxEntries will return.
QCoro::Task<> PersistenceService::saveRecentMaxEntries(int entries) {
    return store_->setValue(keys::recentMaxEntries, qint64(clampRecentMaxEntries(entries)));
}

// All three texts must be present, as a partial identity is of no use. Callers rely on
// initPersistence having filled the gaps first.
StoredSecurityContext PersistenceService::readSecurityContext() const {
    const auto key = readString(keys::key);
    const auto cert = readString(keys::cert);
    const auto fingerprint = readString(keys::fingerprint);
    if (!key || !cert || !fingerprint) {
        throw std::runtime_error("The device identity is missing from the settings store");
    }
    return StoredSecurityContext{*key, *cert, *fingerprint};
}

bool PersistenceService::readWelcomeCompleted() const {
    return readBool(keys::welcomeCompleted).value_or(false);
}
QCoro::Task<> PersistenceService::setWelcomeCompleted() {
    return store_->setValue(keys::welcomeCompleted, true);
}

std::optional<QString> PersistenceService::readWindowDimensions() const {
    return readString(keys::windowDimensions);
}
QCoro::Task<> PersistenceService::saveWindowDimensions(QString json) {
    return store_->setValue(keys::windowDimensions, json);
}

// A missing or mistyped list reads as empty. The entries are plain texts that are not interpreted
// here.
QStringList PersistenceService::readDevices() const {
    return readStringList(keys::devices).value_or(QStringList{});
}
QCoro::Task<> PersistenceService::saveDevices(QStringList devices) {
    return store_->setValue(keys::devices, devices);
}

// The identity and the alias share this store with the settings, so they go too; initPersistence
// writes them anew at the next start.
QCoro::Task<> PersistenceService::clearAllSettings() {
    return store_->clear();
}

QString settingsFilePath() {
    const QString dir = applicationSupportDir();
    // Without this check the path would resolve against the working directory, and the settings
    // would depend on where the program was started.
    if (dir.isEmpty()) {
        throw StoreError("The settings store could not be initialized: no application data folder");
    }
    return QDir(dir).filePath(QStringLiteral("settings.json"));
}

QCoro::Task<std::shared_ptr<PersistenceService>> initPersistence(PersistenceHooks hooks) {
    // The path is worked out only when no hook supplies a store, so a replaced store needs no
    // application data folder.
    std::unique_ptr<KeyValueStore> store =
        hooks.openStore ? hooks.openStore() : JsonFileStore::open(settingsFilePath());
    LocaleHooks locale = hooks.locale ? *hooks.locale : defaultLocaleHooks();
    // The hooks are copied into the service rather than moved, because they are used again below.
    auto service = std::make_shared<PersistenceService>(std::move(store), locale);
    KeyValueStore& kv = service->store();

    // The language first, before any first-start value is written.
    if (const auto tag = service->readString(keys::locale)) {
        // Passes the stored text on unparsed, without the mapping to AppLocale that readLocale
        // does.
        co_await locale.setLocaleRaw(*tag);
    } else {
        co_await locale.useDeviceLocale();
    }

    // The version key marks a store that has been started before. Only its presence counts, not
    // its value.
    if (!kv.contains(keys::version)) {
        co_await kv.setValue(keys::version, qint64(1));
        co_await kv.setValue(keys::primaryColor, qint64(kFirstStartPrimaryColor));
        // Written out although false is also the read default: with the key absent, the next start
        // would take the branch below and mark the welcome screen as completed.
        co_await kv.setValue(keys::welcomeCompleted, false);
    } else if (!kv.contains(keys::welcomeCompleted)) {
        // A store from before the welcome screen: that user has seen enough.
        co_await kv.setValue(keys::welcomeCompleted, true);
    }

    // Uses typed reads, not contains(), so a mistyped entry also counts as missing. One gap
    // replaces all three values, since a key, certificate and fingerprint from different
    // identities would not match.
    if (!service->readString(keys::fingerprint) || !service->readString(keys::key) ||
        !service->readString(keys::cert)) {
        const StoredSecurityContext identity =
            hooks.createIdentity ? hooks.createIdentity() : createSecurityIdentity();
        co_await kv.setValue(keys::key, identity.privateKey);
        co_await kv.setValue(keys::cert, identity.certificate);
        co_await kv.setValue(keys::fingerprint, identity.certificateHash);
    }

    // Tests presence only, unlike the identity above: a mistyped alias is kept, and readAlias then
    // returns kDefaultDeviceName.
    if (!kv.contains(keys::alias)) {
        // Computed before the co_await: GCC 12 mis-evaluates a conditional
        // expression inside a co_await's operands.
        QString alias = defaultDeviceAlias(hooks.defaultAlias);
        co_await kv.setValue(keys::alias, alias);
    }
    co_return service;
}

// The factory is null, so the container cannot build the service itself. The result of
// initPersistence has to be supplied before settingsProvider or securityContextProvider is read.
const Provider<PersistenceService> persistenceProvider{"persistenceProvider", nullptr};

}  // namespace vf
