#pragma once

#include <functional>
#include <optional>

#include <memory>

#include "app/base/device_info.h"
#include "app/identity/security_context.h"
#include "app/net/server/server_state.h"

namespace vf {

class FavoriteDevicesNotifier;
class SecurityContextNotifier;
class ServerNotifier;
class SettingsNotifier;

// What the route sets reach the application through. Its members are
// defined with ServerNotifier, whose state it reads and replaces.
class ServerContext {
  public:
    struct Parts {
        std::shared_ptr<SettingsNotifier> settings;
        std::shared_ptr<FavoriteDevicesNotifier> paired;
        std::shared_ptr<DeviceInfo> deviceInfo;
        std::shared_ptr<SecurityContextNotifier> identity;
    };

    ServerContext(Parts parts, ServerNotifier& notifier)
        : parts_(std::move(parts)), notifier_(notifier) {}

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
    Parts parts_;
    ServerNotifier& notifier_;
    std::function<bool()> discoverable_;
};

}  // namespace vf
