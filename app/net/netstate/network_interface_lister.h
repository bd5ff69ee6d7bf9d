#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace vf {

// One network interface of the platform's own listing.
struct NetworkInterface {
    QString name;
    int index = 0;
    QStringList addresses;  // in the listing's order

    friend bool operator==(const NetworkInterface&, const NetworkInterface&) = default;
};

// The platform's list of network interfaces (`listNetworkInterfaces`): the
// fallback source of interface addresses when the host cannot list them.
class NetworkInterfaceLister {
  public:
    virtual ~NetworkInterfaceLister() = default;
    virtual QCoro::Task<QList<NetworkInterface>> listNetworkInterfaces() = 0;
};

// The system's interfaces through QNetworkInterface: interfaces that are up
// and running, with their IPv4 and IPv6 addresses; loop-back interfaces and
// link-local addresses are left out.
class SystemNetworkInterfaceLister : public NetworkInterfaceLister {
  public:
    QCoro::Task<QList<NetworkInterface>> listNetworkInterfaces() override;
};

}  // namespace vf
