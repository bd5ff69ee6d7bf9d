#include "app/net/discovery/this_device.h"

#include "app/base/device_info.h"
#include "app/identity/security_identity.h"
#include "app/net/server/server_notifier.h"
#include "app/settings/security_context_notifier.h"

#include "app/net/netstate/network_info_notifier.h"

namespace vf {

namespace {

// The local addresses as the network state has them.
class NetworkStateAddresses : public LocalAddressesSource {
  public:
    explicit NetworkStateAddresses(NetworkInfoNotifier& network) : network_(network) {
        connect(&network_, &NetworkInfoNotifier::changed, this, &LocalAddressesSource::changed);
    }
    QString firstAddress() const override { return network_.state().localIps.value(0); }

  private:
    NetworkInfoNotifier& network_;
};

}  // namespace

const Provider<LocalAddressesSource> localAddressesSourceProvider{
    "localAddressesSourceProvider", [](AppContainer& c) -> std::shared_ptr<LocalAddressesSource> {
        return std::make_shared<NetworkStateAddresses>(c.read(networkStateProvider));
    }};

ThisDeviceNotifier::ThisDeviceNotifier(QString fingerprint,
                                       std::shared_ptr<LocalAddressesSource> addresses,
                                       std::shared_ptr<ServerNotifier> server,
                                       std::shared_ptr<DeviceInfo> deviceInfo, QObject* parent)
    : QObject(parent),
      addresses_(std::move(addresses)),
      server_(std::move(server)),
      deviceInfo_(std::move(deviceInfo)) {
    state_.fingerprint = std::move(fingerprint);
    connect(addresses_.get(), &LocalAddressesSource::changed, this, &ThisDeviceNotifier::rebuild);
    connect(server_.get(), &ServerNotifier::changed, this, &ThisDeviceNotifier::rebuild);
    rebuild();
}

void ThisDeviceNotifier::rebuild() {
    const QString address = addresses_->firstAddress();
    const std::optional<ServerState>& server = server_->state();
    const DeviceInfo& info = *deviceInfo_;
    Device next;
    next.ip = address.isEmpty() ? QStringLiteral("-") : address;
    next.port = server ? server->port : -1;
    next.fingerprint = state_.fingerprint;
    next.alias = server ? server->alias : QStringLiteral("-");
    next.deviceModel = info.deviceModel;
    next.deviceType = info.deviceType;
    if (next != state_) {
        state_ = next;
        emit changed();
    }
}

const Provider<ThisDeviceNotifier> thisDeviceProvider{
    "thisDeviceProvider", [](AppContainer& c) {
        QString fingerprint = c.read(securityContextProvider).state().certificateHash;
        auto addresses = c.readShared(localAddressesSourceProvider);
        auto server = c.readShared(serverProvider);
        return std::make_shared<ThisDeviceNotifier>(std::move(fingerprint), std::move(addresses),
                                                    std::move(server),
                                                    c.readShared(deviceInfoProvider));
    }};

}  // namespace vf
