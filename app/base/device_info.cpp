/*
 * Names device types, tells which platform the build targets, and supplies this device's
 * description to the container. Names are looked up in one table in both directions.
 * deviceInfoProvider joins two sources: the model comes from the raw value given at start-up, the
 * type from loadDeviceRawInfo.
 */
#include "app/base/device_info.h"

#include <QSysInfo>
#include <array>

#include "app/base/name_table.h"

namespace vf {

namespace {
constexpr NameTable<DeviceType, kDeviceTypeCount> kDeviceTypeNames{
    {{{DeviceType::Android, "android"},
      {DeviceType::Ios, "ios"},
      {DeviceType::Mac, "mac"},
      {DeviceType::Windows, "windows"},
      {DeviceType::Linux, "linux"},
      {DeviceType::Unknown, "unknown"},
      {DeviceType::ThisDevice, "thisDevice"}}},
    DeviceType::Unknown};
}  // namespace

QString deviceTypeName(DeviceType type) {
    return kDeviceTypeNames.nameOf(type);
}

DeviceType deviceTypeFromName(const QString& name) {
    // An unlisted name gives the same result as the listed name "unknown", so callers cannot tell
    // the two apart.
    return kDeviceTypeNames.fromName(name).value_or(DeviceType::Unknown);
}

QString deviceTypeToString(DeviceType type) {
    return QStringLiteral("DeviceType.") + deviceTypeName(type);
}

QString DeviceInfo::toString() const {
    return QStringLiteral("DeviceInfo(deviceType: ") + deviceTypeToString(deviceType) +
           QStringLiteral(", deviceModel: ") + deviceModel + QLatin1Char(')');
}

Platform currentPlatform() {
#if defined(Q_OS_ANDROID)
    return Platform::Android;
#elif defined(Q_OS_IOS)
    return Platform::IOS;
#elif defined(Q_OS_MACOS)
    return Platform::MacOS;
#elif defined(Q_OS_WIN)
    return Platform::Windows;
#else
    // Any system not tested above, a BSD for example, counts as Linux and therefore as a desktop.
    return Platform::Linux;
#endif
}

bool isCurrentPlatformIn(const QList<Platform>& platforms) {
    return platforms.contains(currentPlatform());
}

bool isDesktopPlatform() {
    return isCurrentPlatformIn({Platform::Windows, Platform::MacOS, Platform::Linux});
}

DeviceInfo loadDeviceRawInfo() {
    return DeviceInfo{DeviceType::Linux, QStringLiteral("Linux")};
}

QString defaultDeviceAlias(const HostNameSource& hostName) {
    // An empty function, the default argument, selects the real machine name.
    const QString name = hostName ? hostName() : QSysInfo::machineHostName();
    return name.isEmpty() ? kDefaultDeviceName : name;
}

// It has no creator function, so its value must be supplied before deviceInfoProvider is read.
const Provider<DeviceInfo> deviceRawInfoProvider{"deviceRawInfoProvider", nullptr};

const Provider<DeviceInfo> deviceInfoProvider{
    "deviceInfoProvider", [](AppContainer& c) {
        const DeviceInfo& raw = c.read(deviceRawInfoProvider);
        // The type in the raw value is ignored: raw {Android, "X"} gives {Linux, "X"}.
        return std::make_shared<DeviceInfo>(
            DeviceInfo{loadDeviceRawInfo().deviceType, raw.deviceModel});
    }};

const Provider<QStringList> commandLineArgsProvider{
    "commandLineArgsProvider", [](AppContainer&) { return std::make_shared<QStringList>(); }};

}  // namespace vf
