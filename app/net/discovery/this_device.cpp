#include "app/net/discovery/this_device.h"

#include "app/core/base/device_info.h"
#include "app/core/identity/security_identity.h"
#include "app/core/settings/security_context_notifier.h"
#include "app/net/server/server_notifier.h"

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

ThisDeviceNotifier::ThisDeviceNotifier(AppContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    state_.fingerprint = container_.read(securityContextProvider).state().certificateHash;
    connect(&container_.read(localAddressesSourceProvider), &LocalAddressesSource::changed, this,
            &ThisDeviceNotifier::rebuild);
    connect(&container_.read(serverProvider), &ServerNotifier::changed, this,
            &ThisDeviceNotifier::rebuild);
    rebuild();
}

void ThisDeviceNotifier::rebuild() {
    const QString address = container_.read(localAddressesSourceProvider).firstAddress();
    const std::optional<ServerState>& server = container_.read(serverProvider).state();
    const DeviceInfo& info = container_.read(deviceInfoProvider);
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
    "thisDeviceProvider", [](AppContainer& c) { return std::make_shared<ThisDeviceNotifier>(c); }};

}  // namespace vf
