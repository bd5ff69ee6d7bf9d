#pragma once

#include <QString>
#include <optional>

#include "app/base/device_info.h"
#include "app/base/json_readers.h"
#include "app/net/peers/favorite_device.h"

namespace vf {

// The protocol version tag this system writes, and the compatibility rule:
// a peer is compatible when its version starts with "K" (case-sensitive).
inline const QString kProtocolVersion = QStringLiteral("K10");
bool isCompatibleVersion(const QString& version);

// A peer as this instance knows it.
struct Device {
    QString ip;
    int port = 0;
    QString fingerprint;  // lower-case hex SHA-1 of its certificate, as the peer made it
    QString alias;
    std::optional<QString> deviceModel;
    DeviceType deviceType = DeviceType::Unknown;

    friend bool operator==(const Device&, const Device&) = default;

    Json toJson() const;
    static Device fromJson(const Json& value);  // throws RecordReadError
    QString toString() const;
};

// The device description of the remote API.
struct RegisterDto {
    QString alias;
    std::optional<QString> deviceModel;
    std::optional<DeviceType> deviceType;
    QString fingerprint;
    std::optional<qint64> port;  // as received: range-checked by its users
    QString version;

    friend bool operator==(const RegisterDto&, const RegisterDto&) = default;

    Json toJson() const;
    static RegisterDto fromJson(const Json& value);  // throws RecordReadError
    QString toString() const;
};

// Body and reply of the pair route.
struct PairDto {
    RegisterDto info;
    QString pairId;

    friend bool operator==(const PairDto&, const PairDto&) = default;

    Json toJson() const;
    static PairDto fromJson(const Json& value);  // throws RecordReadError
    QString toString() const;
};

// Body of the notify route.
struct NotifyDto {
    QString pairId;
    qint64 code = 0;
    std::optional<QString> text;

    friend bool operator==(const NotifyDto&, const NotifyDto&) = default;

    Json toJson() const;
    static NotifyDto fromJson(const Json& value);  // throws RecordReadError
    QString toString() const;
};

// The remote API routes this system calls as a client.
enum class ApiRoute { hello, info, pair, show };

QString apiRoutePath(ApiRoute route);
QString apiRouteName(ApiRoute route);
QString apiRouteToString(ApiRoute route);  // "ApiRoute." + name

// The notify route is served but never called, so it has no ApiRoute.
inline const QString kNotifyRoutePath = QStringLiteral("/tarnwell/lumora/notify");

// "https://" + host + ":" + port + path; callers append their query.
QString apiRouteUrl(ApiRoute route, const QString& host, int port);
QString deviceApiRouteUrl(ApiRoute route, const Device& device);

// A peer whose description arrived from `ip`; `port` applies unless the
// description carries a port in 1..65535. The fingerprint is copied as received.
Device deviceFromRegisterDto(const RegisterDto& description, const QString& ip, int port);

// This device's description for peers: the given alias, fingerprint and
// server port, the platform's model and type, and kProtocolVersion.
RegisterDto ownRegisterDtoOf(const DeviceInfo& info, const QString& alias,
                             const QString& fingerprint, qint64 port);

// A paired device reached at `ip`, named by its edited name when it has one.
Device deviceFromPairedRecord(const FavoriteDevice& record, const QString& ip);

}  // namespace vf
