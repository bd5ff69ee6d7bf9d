#include "app/net/peers/favorite_device.h"

namespace vf {

namespace {
const QString kRecord = QStringLiteral("FavoriteDevice");
}

Json FavoriteDevice::toJson() const {
    Json j = Json::object();
    j["id"] = id.toStdString();
    j["fingerprint"] = fingerprint.toStdString();
    j["ip"] = ip.toStdString();
    j["port"] = port;
    j["alias"] = alias.toStdString();
    j["deviceType"] = deviceTypeName(deviceType).toStdString();
    j["deviceModel"] = jsonOf(deviceModel);
    j["pairId"] = jsonOf(pairId);
    j["allowStartShow"] = allowStartShow;
    j["allowControlShow"] = allowControlShow;
    j["hideDevice"] = hideDevice;
    j["editedAlias"] = jsonOf(editedAlias);
    return j;
}

FavoriteDevice FavoriteDevice::fromJson(const Json& value) {
    const Json& o = jsonread::object(value, kRecord);
    FavoriteDevice d;
    d.id = jsonread::requiredText(o, "id", kRecord);
    d.fingerprint = jsonread::requiredText(o, "fingerprint", kRecord);
    d.ip = jsonread::requiredText(o, "ip", kRecord);
    d.port = jsonread::requiredPort(o, "port", kRecord);
    d.alias = jsonread::requiredText(o, "alias", kRecord);
    d.deviceType = jsonread::requiredDeviceType(o, "deviceType", kRecord);
    d.deviceModel = jsonread::optionalText(o, "deviceModel", kRecord);
    d.pairId = jsonread::optionalText(o, "pairId", kRecord);
    d.allowStartShow = jsonread::boolOr(o, "allowStartShow", true);
    d.allowControlShow = jsonread::boolOr(o, "allowControlShow", true);
    d.hideDevice = jsonread::boolOr(o, "hideDevice", false);
    d.editedAlias = jsonread::optionalText(o, "editedAlias", kRecord);
    return d;
}

void FavoriteDevice::keepLocalChoicesOf(const FavoriteDevice& known) {
    allowStartShow = known.allowStartShow;
    allowControlShow = known.allowControlShow;
    hideDevice = known.hideDevice;
    editedAlias = known.editedAlias;
}

QString FavoriteDevice::toString() const {
    auto opt = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); };
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("FavoriteDevice(id: ") + id + QStringLiteral(", fingerprint: ") +
           fingerprint + QStringLiteral(", ip: ") + ip + QStringLiteral(", port: ") +
           QString::number(port) + QStringLiteral(", alias: ") + alias +
           QStringLiteral(", deviceType: ") + deviceTypeToString(deviceType) +
           QStringLiteral(", deviceModel: ") + opt(deviceModel) + QStringLiteral(", pairId: ") +
           opt(pairId) + QStringLiteral(", allowStartShow: ") + flag(allowStartShow) +
           QStringLiteral(", allowControlShow: ") + flag(allowControlShow) +
           QStringLiteral(", hideDevice: ") + flag(hideDevice) + QStringLiteral(", editedAlias: ") +
           opt(editedAlias) + QLatin1Char(')');
}

}  // namespace vf
