/*
 * Converts between theme modes and their stored names, and renders a whole settings record as one
 * line of text. The name functions serve PersistenceService when it saves and reads the theme,
 * while the rendering works from the record alone and touches no store.
 */
#include "app/settings/settings_state.h"

#include <QStringList>

#include "app/base/name_table.h"

namespace vf {

namespace {
// These names are what saveThemeMode writes to the store. Renaming one makes values already saved
// unknown, and readThemeMode then falls back to the system theme.
constexpr NameTable<ThemeMode, 3> kThemeModeNames{
    {{{ThemeMode::system, "system"}, {ThemeMode::light, "light"}, {ThemeMode::dark, "dark"}}},
    ThemeMode::system};
}  // namespace

QString themeModeName(ThemeMode mode) {
    return kThemeModeNames.nameOf(mode);
}

std::optional<ThemeMode> themeModeFromName(const QString& name) {
    return kThemeModeNames.fromName(name);
}

namespace {

QString boolText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Calls f only when there is a value, so f need not handle none: an unset port prints as null,
// 5000 as 5000.
template <class T, class F>
QString optionalText(const std::optional<T>& v, F&& f) {
    return v ? f(*v) : QStringLiteral("null");
}

}  // namespace

// Texts such as the device name go in without quotes or escapes, so a comma in one looks like a
// field separator and the line cannot be parsed back reliably. A new field has to be added to the
// list by hand.
QString settingsStateToString(const SettingsState& s) {
    // QString::number is overloaded and cannot be passed to optionalText by name; the lambda fixes
    // the int version.
    const auto number = [](int v) { return QString::number(v); };
    const QStringList fields{
        QStringLiteral("deviceName: ") + s.deviceName,
        QStringLiteral("port: ") + number(s.port),
        QStringLiteral("multicastScan: ") + boolText(s.multicastScan),
        QStringLiteral("mdnsScan: ") + boolText(s.mdnsScan),
        QStringLiteral("multicastGroup: ") + s.multicastGroup,
        QStringLiteral("multicastPort: ") + optionalText(s.multicastPort, number),
        QStringLiteral("fullNetScan: ") + boolText(s.fullNetScan),
        QStringLiteral("scanIpRange: ") +
            optionalText(s.scanIpRange, [](const QString& t) { return t; }),
        QStringLiteral("themeMode: ThemeMode.") + themeModeName(s.themeMode),
        QStringLiteral("primaryColor: ") +
            optionalText(s.primaryColor,
                         [](quint32 c) {
                             // Eight hexadecimal digits, padded with zeros: 255 prints as
                             // Color(0x000000ff).
                             return QStringLiteral("Color(0x%1)").arg(c, 8, 16, QLatin1Char('0'));
                         }),
        QStringLiteral("locale: ") + optionalText(s.locale,
                                                  [](AppLocale l) {
                                                      // Prints the name of the locale, not the tag that
                                                      // saveLocale stores.
                                                      return QStringLiteral("AppLocale.") +
                                                             appLocaleName(l);
                                                  }),
        QStringLiteral("autostart: ") + boolText(s.autostart),
        QStringLiteral("closeToTray: ") + boolText(s.closeToTray),
        QStringLiteral("blockUnpaired: ") + boolText(s.blockUnpaired),
        QStringLiteral("hideUnpaired: ") + boolText(s.hideUnpaired),
        QStringLiteral("hideDeviceTypes: ") + number(s.hideDeviceTypes),
        QStringLiteral("saveToRecent: ") + boolText(s.saveToRecent),
        QStringLiteral("recentZoom: ") + number(s.recentZoom),
        QStringLiteral("slideshowAutoplay: ") + boolText(s.slideshowAutoplay),
        QStringLiteral("slideshowInterval: ") + number(s.slideshowInterval),
        QStringLiteral("slideshowTransitionType: SlideshowTransitionType.") +
            slideshowTransitionTypeName(s.slideshowTransitionType),
        QStringLiteral("slideshowLoop: ") + boolText(s.slideshowLoop),
        QStringLiteral("slideshowShuffle: ") + boolText(s.slideshowShuffle),
        QStringLiteral("slideshowFullscreen: ") + boolText(s.slideshowFullscreen),
        QStringLiteral("recentMaxEntries: ") + number(s.recentMaxEntries),
    };
    return QStringLiteral("SettingsState(") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace vf
