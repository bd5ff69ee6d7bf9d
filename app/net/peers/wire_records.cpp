#include "app/net/peers/wire_records.h"

#include "app/base/name_table.h"
#include "app/base/port_range.h"
#include "app/settings/persistence_service.h"

namespace vf {

namespace {

QString optText(const std::optional<QString>& v) {
    return v ? *v : QStringLiteral("null");
}

}  // namespace

bool isCompatibleVersion(const QString& version) {
    return version.startsWith(QLatin1Char('K'));
}

// Device

Json Device::toJson() const {
    Json j = Json::object();
    j["ip"] = ip.toStdString();
    j["port"] = port;
    j["fingerprint"] = fingerprint.toStdString();
    j["alias"] = alias.toStdString();
    j["deviceModel"] = jsonOf(deviceModel);
    j["deviceType"] = deviceTypeName(deviceType).toStdString();
    return j;
}

Device Device::fromJson(const Json& value) {
    static const QString record = QStringLiteral("Device");
    const Json& o = jsonread::object(value, record);
    Device d;
    d.ip = jsonread::requiredText(o, "ip", record);
    d.port = jsonread::requiredPort(o, "port", record);
    d.fingerprint = jsonread::requiredText(o, "fingerprint", record);
    d.alias = jsonread::requiredText(o, "alias", record);
    d.deviceModel = jsonread::optionalText(o, "deviceModel", record);
    d.deviceType = jsonread::requiredDeviceType(o, "deviceType", record);
    return d;
}

QString Device::toString() const {
    return QStringLiteral("Device(ip: ") + ip + QStringLiteral(", port: ") + QString::number(port) +
           QStringLiteral(", fingerprint: ") + fingerprint + QStringLiteral(", alias: ") + alias +
           QStringLiteral(", deviceModel: ") + optText(deviceModel) +
           QStringLiteral(", deviceType: ") + deviceTypeToString(deviceType) + QLatin1Char(')');
}

// RegisterDto

Json RegisterDto::toJson() const {
    Json j = Json::object();
    j["alias"] = alias.toStdString();
    j["deviceModel"] = jsonOf(deviceModel);
    j["deviceType"] = deviceType ? Json(deviceTypeName(*deviceType).toStdString()) : Json(nullptr);
    j["fingerprint"] = fingerprint.toStdString();
    j["port"] = port ? Json(*port) : Json(nullptr);
    j["version"] = version.toStdString();
    return j;
}

RegisterDto RegisterDto::fromJson(const Json& value) {
    static const QString record = QStringLiteral("RegisterDto");
    const Json& o = jsonread::object(value, record);
    RegisterDto d;
    d.alias = jsonread::requiredText(o, "alias", record);
    d.deviceModel = jsonread::optionalText(o, "deviceModel", record);
    d.deviceType = jsonread::optionalDeviceType(o, "deviceType");
    d.fingerprint = jsonread::requiredText(o, "fingerprint", record);
    d.port = jsonread::optionalInt(o, "port", record);
    d.version = jsonread::requiredText(o, "version", record);
    return d;
}

QString RegisterDto::toString() const {
    const QString type = deviceType ? deviceTypeToString(*deviceType) : QStringLiteral("null");
    const QString portText = port ? QString::number(*port) : QStringLiteral("null");
    return QStringLiteral("RegisterDto(alias: ") + alias + QStringLiteral(", deviceModel: ") +
           optText(deviceModel) + QStringLiteral(", deviceType: ") + type +
           QStringLiteral(", fingerprint: ") + fingerprint + QStringLiteral(", port: ") + portText +
           QStringLiteral(", version: ") + version + QLatin1Char(')');
}

// PairDto

Json PairDto::toJson() const {
    Json j = Json::object();
    j["info"] = info.toJson();
    j["pairId"] = pairId.toStdString();
    return j;
}

PairDto PairDto::fromJson(const Json& value) {
    static const QString record = QStringLiteral("PairDto");
    const Json& o = jsonread::object(value, record);
    const Json& info = jsonValueOf(o, "info");
    if (!info.is_object()) {
        throw RecordReadError(record, QStringLiteral("info"));
    }
    PairDto d;
    d.info = RegisterDto::fromJson(info);
    d.pairId = jsonread::requiredText(o, "pairId", record);
    return d;
}

QString PairDto::toString() const {
    return QStringLiteral("PairDto(info: ") + info.toString() + QStringLiteral(", pairId: ") +
           pairId + QLatin1Char(')');
}

// NotifyDto

Json NotifyDto::toJson() const {
    Json j = Json::object();
    j["pairId"] = pairId.toStdString();
    j["code"] = code;
    j["text"] = jsonOf(text);
    return j;
}

NotifyDto NotifyDto::fromJson(const Json& value) {
    static const QString record = QStringLiteral("NotifyDto");
    const Json& o = jsonread::object(value, record);
    NotifyDto d;
    d.pairId = jsonread::requiredText(o, "pairId", record);
    d.code = jsonread::requiredInt(o, "code", record);
    d.text = jsonread::optionalText(o, "text", record);
    return d;
}

QString NotifyDto::toString() const {
    return QStringLiteral("NotifyDto(pairId: ") + pairId + QStringLiteral(", code: ") +
           QString::number(code) + QStringLiteral(", text: ") + optText(text) + QLatin1Char(')');
}

// Routes

namespace {
constexpr NameTable<ApiRoute, 4> kApiRouteNames{{{{ApiRoute::hello, "hello"},
                                                  {ApiRoute::info, "info"},
                                                  {ApiRoute::pair, "pair"},
                                                  {ApiRoute::show, "show"}}}};
}  // namespace

QString apiRouteName(ApiRoute route) {
    return kApiRouteNames.nameOf(route);
}

QString apiRoutePath(ApiRoute route) {
    return QStringLiteral("/tarnwell/lumora/") + apiRouteName(route);
}

QString apiRouteToString(ApiRoute route) {
    return QStringLiteral("ApiRoute.") + apiRouteName(route);
}

QString apiRouteUrl(ApiRoute route, const QString& host, int port) {
    return QStringLiteral("https://") + host + QLatin1Char(':') + QString::number(port) +
           apiRoutePath(route);
}

QString deviceApiRouteUrl(ApiRoute route, const Device& device) {
    return apiRouteUrl(route, device.ip, device.port);
}

Device deviceFromRegisterDto(const RegisterDto& description, const QString& ip, int port) {
    Device d;
    d.ip = ip;
    d.port = validPortOrNone(description.port).value_or(port);
    d.fingerprint = description.fingerprint;
    d.alias = description.alias;
    d.deviceModel = description.deviceModel;
    d.deviceType = description.deviceType.value_or(DeviceType::Unknown);
    return d;
}

RegisterDto ownRegisterDtoOf(const DeviceInfo& info, const QString& alias,
                             const QString& fingerprint, qint64 port) {
    RegisterDto d;
    d.alias = alias;
    d.deviceModel = info.deviceModel;
    d.deviceType = info.deviceType;
    d.fingerprint = fingerprint;
    d.port = port;
    d.version = kProtocolVersion;
    return d;
}

Device deviceFromPairedRecord(const FavoriteDevice& record, const QString& ip) {
    Device d;
    d.ip = ip;
    d.port = record.port;
    d.fingerprint = record.fingerprint;
    d.alias = record.displayName();
    d.deviceModel = record.deviceModel;
    d.deviceType = record.deviceType;
    return d;
}

}  // namespace vf
