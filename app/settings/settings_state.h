#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "app/base/port_range.h"
#include "app/i18n/app_locale.h"
#include "app/settings/slideshow_transition_type.h"

namespace vf {

enum class ThemeMode { system, light, dark };
QString themeModeName(ThemeMode mode);
// Exact names only; anything else is nothing.
std::optional<ThemeMode> themeModeFromName(const QString& name);

inline const QString kDefaultMulticastGroup = QStringLiteral("224.0.0.192");
inline constexpr int kDefaultHideDeviceTypes = 64;
inline constexpr quint32 kFirstStartPrimaryColor = 0xFFB63CCB;

// The 25 user settings, in their fixed order. Immutable once published:
// change a copy.
struct SettingsState {
    QString deviceName = QStringLiteral("My Device");
    int port = kDefaultPort;
    bool multicastScan = true;
    bool mdnsScan = true;
    QString multicastGroup = kDefaultMulticastGroup;
    std::optional<int> multicastPort;
    bool fullNetScan = true;
    std::optional<QString> scanIpRange;
    ThemeMode themeMode = ThemeMode::system;
    std::optional<quint32> primaryColor;  // 32-bit ARGB
    std::optional<AppLocale> locale;      // none: follow the device's language
    bool autostart = true;
    bool closeToTray = true;
    bool blockUnpaired = false;
    bool hideUnpaired = false;
    int hideDeviceTypes = kDefaultHideDeviceTypes;
    bool saveToRecent = true;
    int recentZoom = 0;
    bool slideshowAutoplay = true;
    int slideshowInterval = 5;
    SlideshowTransitionType slideshowTransitionType = SlideshowTransitionType::slide;
    bool slideshowLoop = true;
    bool slideshowShuffle = false;
    bool slideshowFullscreen = true;
    int recentMaxEntries = 20;

    friend bool operator==(const SettingsState&, const SettingsState&) = default;
};

// "SettingsState(deviceName: …, port: …, …)" with every field in order.
QString settingsStateToString(const SettingsState& state);

}  // namespace vf
