#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>

#include "app/base/app_container.h"
#include "app/base/device_info.h"
#include "app/settings/settings_state.h"

namespace vf {

class PersistenceService;

// Holds the current settings. Every setter normalises its value, compares it
// with the current one, publishes the new record at once and then writes
// only its own key; an equal value changes and writes nothing.
class SettingsNotifier : public QObject {
    Q_OBJECT
  public:
    explicit SettingsNotifier(PersistenceService& persistence, QObject* parent = nullptr);

    const SettingsState& state() const { return state_; }

    QCoro::Task<> setDeviceName(QString name);
    QCoro::Task<> setPort(int port);
    QCoro::Task<> setMulticastScan(bool on);
    QCoro::Task<> setMdnsScan(bool on);
    QCoro::Task<> setMulticastGroup(QString group);
    QCoro::Task<> setMulticastPort(std::optional<int> port);
    QCoro::Task<> setFullNetScan(bool on);
    QCoro::Task<> setScanIpRange(std::optional<QString> range);
    QCoro::Task<> setThemeMode(ThemeMode mode);
    QCoro::Task<> setPrimaryColor(std::optional<quint32> argb);
    QCoro::Task<> setLocale(std::optional<AppLocale> locale);
    QCoro::Task<> setAutostart(bool on);
    QCoro::Task<> setCloseToTray(bool on);
    QCoro::Task<> setBlockUnpaired(bool on);
    QCoro::Task<> setHideUnpaired(bool on);
    QCoro::Task<> setHideDeviceTypes(QList<DeviceType> hidden);
    QCoro::Task<> setSaveToRecent(bool on);
    QCoro::Task<> setRecentZoom(int zoom);
    QCoro::Task<> setSlideshowAutoplay(bool on);
    QCoro::Task<> setSlideshowInterval(int seconds);
    QCoro::Task<> setSlideshowTransitionType(SlideshowTransitionType type);
    QCoro::Task<> setSlideshowLoop(bool on);
    QCoro::Task<> setSlideshowShuffle(bool on);
    QCoro::Task<> setSlideshowFullscreen(bool on);
    QCoro::Task<> setRecentMaxEntries(int entries);

    // Empties the store, then reloads the record from it, so that a value
    // set again afterwards differs from the record and is written.
    QCoro::Task<> clearAllSettings();

  signals:
    void changed();

  private:
    // Publishes `next` when it differs from the current record; true when it did.
    bool publish(const SettingsState& next);

    PersistenceService& persistence_;
    SettingsState state_;
};

int hideDeviceTypesMask(const QList<DeviceType>& hidden);

extern const Provider<SettingsNotifier> settingsProvider;

}  // namespace vf
