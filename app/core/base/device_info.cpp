/*
 * Translates device types to and from their text names, reports the platform compiled for, and
 * supplies the device's description and default alias. The name table serves both directions, and
 * text or an index outside it ends up as unknown. The device info provider combines a type from
 * the loader with a model read from the raw info provider.
 */
#include "app/core/base/device_info.h"

#include <QSysInfo>
#include <array>

namespace vf {

namespace {
// Indexed by the numeric value of DeviceType, so the order here must follow the enum; a new member
// needs its name at the same position.
const std::array<QString, kDeviceTypeCount> kDeviceTypeNames = {
    QStringLiteral("android"),   QStringLiteral("ios"),   QStringLiteral("mac"),
    QStringLiteral("windows"),   QStringLiteral("linux"), QStringLiteral("unknown"),
    QStringLiteral("thisDevice")};
}

QString deviceTypeName(DeviceType type) {
    const int index = static_cast<int>(type);
    // The range check covers a value cast from an integer that matches no enum member, which would
    // otherwise index past the table.
    return (index >= 0 && index < kDeviceTypeCount) ? kDeviceTypeNames[static_cast<size_t>(index)]
                                                    : QStringLiteral("unknown");
}

DeviceType deviceTypeFromName(const QString& name) {
    for (int i = 0; i < kDeviceTypeCount; ++i) {
        // The match is exact and case-sensitive: "linux" is found, "Linux" reads as Unknown.
        if (kDeviceTypeNames[static_cast<size_t>(i)] == name) {
            return static_cast<DeviceType>(i);
        }
    }
    return DeviceType::Unknown;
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
    // An unset source falls back to the machine's host name. An empty name from either one gives
    // the default device name.
    const QString name = hostName ? hostName() : QSysInfo::machineHostName();
    return name.isEmpty() ? kDefaultDeviceName : name;
}

const Provider<DeviceInfo> deviceRawInfoProvider{"deviceRawInfoProvider", nullptr};

const Provider<DeviceInfo> deviceInfoProvider{
    "deviceInfoProvider", [](AppContainer& c) {
        const DeviceInfo& raw = c.read(deviceRawInfoProvider);
        // Only the model comes from the raw record; its device type is ignored in favour of the
        // loader's.
        return std::make_shared<DeviceInfo>(
            DeviceInfo{loadDeviceRawInfo().deviceType, raw.deviceModel});
    }};

const Provider<QStringList> commandLineArgsProvider{
    "commandLineArgsProvider", [](AppContainer&) { return std::make_shared<QStringList>(); }};

}  // namespace vf
