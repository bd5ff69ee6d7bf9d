/*
 * Keeps the settings record in memory and passes changes on to the persistence service. A setter
 * normalises its value, publish() replaces the record and emits changed(), and only then is the
 * key written, so listeners react before the write has completed. The generated setters differ
 * only in field, normalisation and save method.
 */
#include "app/settings/settings_notifier.h"

#include "app/base/port_range.h"
#include "app/settings/persistence_service.h"

namespace vf {

// Sets one bit per hidden type: indexes 0 and 2 give 1 | 4 = 5. An empty list gives 0, and a
// duplicate changes nothing.
int hideDeviceTypesMask(const QList<DeviceType>& hidden) {
    int mask = 0;
    for (DeviceType t : hidden) {
        mask |= 1 << deviceTypeIndex(t);
    }
    return mask;
}

// Loads the record at once, without emitting changed(). The service is kept by reference and must
// outlive this object.
SettingsNotifier::SettingsNotifier(PersistenceService& persistence, QObject* parent)
    : QObject(parent), persistence_(persistence), state_(persistence.readSettingsState()) {}

bool SettingsNotifier::publish(const SettingsState& next) {
    if (next == state_) {
        return false;
    }
    // Assigned before the signal, so a slot that calls state() sees the new record.
    state_ = next;
    emit changed();
    return true;
}

// Each setter: copy the record with one field replaced; when that changed
// the record, await the write of that one key.
#define VF_SETTER(name, Type, field, normalise, save)  \
    QCoro::Task<> SettingsNotifier::name(Type value) { \
        SettingsState next = state_;                   \
        next.field = normalise;                        \
        if (publish(next)) {                           \
            co_await persistence_.save(next.field);    \
        }                                              \
    }

// The comparison uses the normalised value: with an interval of 60, setting 90 clamps to 60 and
// neither signals nor writes. A failed write does not take back the published record. For
// setLocale, changed() comes before the language switch, which happens inside saveLocale.
VF_SETTER(setDeviceName, QString, deviceName, value, saveDeviceName)
VF_SETTER(setPort, int, port, clampPort(value), savePort)
VF_SETTER(setMulticastScan, bool, multicastScan, value, saveMulticastScan)
VF_SETTER(setMdnsScan, bool, mdnsScan, value, saveMdnsScan)
VF_SETTER(setMulticastGroup, QString, multicastGroup, value, saveMulticastGroup)
VF_SETTER(setMulticastPort, std::optional<int>, multicastPort, validPortOrNone(value),
          saveMulticastPort)
VF_SETTER(setFullNetScan, bool, fullNetScan, value, saveFullNetScan)
VF_SETTER(setScanIpRange, std::optional<QString>, scanIpRange, value, saveScanIpRange)
VF_SETTER(setThemeMode, ThemeMode, themeMode, value, saveThemeMode)
VF_SETTER(setPrimaryColor, std::optional<quint32>, primaryColor, value, savePrimaryColor)
VF_SETTER(setLocale, std::optional<AppLocale>, locale, value, saveLocale)
VF_SETTER(setAutostart, bool, autostart, value, saveAutostart)
VF_SETTER(setCloseToTray, bool, closeToTray, value, saveCloseToTray)
VF_SETTER(setBlockUnpaired, bool, blockUnpaired, value, saveBlockUnpaired)
VF_SETTER(setHideUnpaired, bool, hideUnpaired, value, saveHideUnpaired)
VF_SETTER(setHideDeviceTypes, QList<DeviceType>, hideDeviceTypes, hideDeviceTypesMask(value),
          saveHideDeviceTypes)
VF_SETTER(setSaveToRecent, bool, saveToRecent, value, saveSaveToRecent)
VF_SETTER(setRecentZoom, int, recentZoom, value, saveRecentZoom)
VF_SETTER(setSlideshowAutoplay, bool, slideshowAutoplay, value, saveSlideshowAutoplay)
VF_SETTER(setSlideshowInterval, int, slideshowInterval, clampSlideshowInterval(value),
          saveSlideshowInterval)
VF_SETTER(setSlideshowTransitionType, SlideshowTransitionType, slideshowTransitionType, value,
          saveSlideshowTransitionType)
VF_SETTER(setSlideshowLoop, bool, slideshowLoop, value, saveSlideshowLoop)
VF_SETTER(setSlideshowShuffle, bool, slideshowShuffle, value, saveSlideshowShuffle)
VF_SETTER(setSlideshowFullscreen, bool, slideshowFullscreen, value, saveSlideshowFullscreen)
VF_SETTER(setRecentMaxEntries, int, recentMaxEntries, clampRecentMaxEntries(value),
          saveRecentMaxEntries)

#undef VF_SETTER

QCoro::Task<> SettingsNotifier::clearAllSettings() {
    co_await persistence_.clearAllSettings();
    // With the keys gone, this yields the defaults; changed() is emitted only if they differ from
    // the old record.
    publish(persistence_.readSettingsState());
}

const Provider<SettingsNotifier> settingsProvider{
    "settingsProvider", [](AppContainer& c) {
        return std::make_shared<SettingsNotifier>(c.read(persistenceProvider));
    }};

}  // namespace vf
