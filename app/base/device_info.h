#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/base/app_container.h"

namespace vf {

// Device types, in their fixed order: the index is stored in the library
// file and used as the bit of the hidden-types mask.
// The C++ names are capitalised ("linux" is a predefined macro); the wire
// names are deviceTypeName's.
enum class DeviceType {
    Android = 0,
    Ios = 1,
    Mac = 2,
    Windows = 3,
    Linux = 4,
    Unknown = 5,
    ThisDevice = 6
};

inline constexpr int kDeviceTypeCount = 7;

QString deviceTypeName(DeviceType type);
// Exactly the seven names, case-sensitive; anything else is unknown.
DeviceType deviceTypeFromName(const QString& name);
// "DeviceType." followed by the name.
QString deviceTypeToString(DeviceType type);
// Index 0..6; anything else gives std::nullopt-like unknown handling by callers.
inline int deviceTypeIndex(DeviceType type) {
    return static_cast<int>(type);
}
// False for the phone and tablet systems (android, ios), true for every
// other type: those displays can go full screen and take a double tap.
inline bool isNonMobileDeviceType(DeviceType type) {
    return type != DeviceType::Android && type != DeviceType::Ios;
}

// This device's platform.
struct DeviceInfo {
    DeviceType deviceType = DeviceType::Linux;
    QString deviceModel;

    friend bool operator==(const DeviceInfo&, const DeviceInfo&) = default;
    QString toString() const;
};

enum class Platform { Android, IOS, Linux, MacOS, Windows, Fuchsia };

Platform currentPlatform();
bool isCurrentPlatformIn(const QList<Platform>& platforms);
bool isDesktopPlatform();

inline const QString kDefaultDeviceName = QStringLiteral("My Device");

// This build's platform values: type linux, model "Linux".
DeviceInfo loadDeviceRawInfo();

// The computer's name, or "My Device" when it is empty. The name source is
// a seam for tests.
using HostNameSource = std::function<QString()>;
QString defaultDeviceAlias(const HostNameSource& hostName = {});

// Providers of this device's information and of the command line.
extern const Provider<DeviceInfo> deviceRawInfoProvider;     // start-up value only
extern const Provider<DeviceInfo> deviceInfoProvider;        // this platform's type, the raw model
extern const Provider<QStringList> commandLineArgsProvider;  // empty unless overridden

}  // namespace vf
