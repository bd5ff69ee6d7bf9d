#include "app/net/device.h"

namespace vf {

QString Device::toString() const {
    return QStringLiteral("Device(ip: ") + ip + QStringLiteral(", port: ") + QString::number(port) +
           QStringLiteral(", fingerprint: ") + fingerprint + QStringLiteral(", alias: ") + alias +
           QStringLiteral(", deviceModel: ") + deviceModel.value_or(QStringLiteral("null")) +
           QStringLiteral(", deviceType: ") + deviceTypeToString(deviceType) + QLatin1Char(')');
}

}  // namespace vf
