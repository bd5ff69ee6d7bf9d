#pragma once

#include <functional>
#include <optional>

#include "app/core/base/app_container.h"
#include "app/core/base/device_info.h"
#include "app/core/identity/security_context.h"
#include "app/net/server/server_state.h"

namespace vf {

class FavoriteDevicesNotifier;
class ServerNotifier;
class SettingsNotifier;

// What the route sets reach the application through. Its members are
// defined with ServerNotifier, whose state it reads and replaces.
class ServerContext {
  public:
    ServerContext(AppContainer& container, ServerNotifier& notifier)
        : container_(container), notifier_(notifier) {}

    AppContainer& container() const { return container_; }
    SettingsNotifier& settings() const;
    FavoriteDevicesNotifier& pairedDevices() const;
    const DeviceInfo& deviceInfo() const;
    const StoredSecurityContext& identity() const;

    // The nearby-devices registry's `discoverable` flag (true until the
    // registry supplies it).
    bool isDiscoverable() const { return discoverable_ ? discoverable_() : true; }
    void setDiscoverableSource(std::function<bool()> source) { discoverable_ = std::move(source); }

    // The running server's state, or none.
    const std::optional<ServerState>& currentServerState() const;
    // Replaces the running server's state with update(current) and notifies
    // watchers; does nothing when no server runs.
    void updateServerState(const std::function<ServerState(const ServerState&)>& update);

  private:
    AppContainer& container_;
    ServerNotifier& notifier_;
    std::function<bool()> discoverable_;
};

}  // namespace vf
