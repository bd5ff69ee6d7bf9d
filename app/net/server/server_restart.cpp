#include "app/net/server/server_restart.h"

#include "app/net/server/server_notifier.h"
#include "app/settings/settings_notifier.h"

namespace vf {

QCoro::Task<std::optional<ServerState>> restartServerWritingBack(ServerNotifier& server,
                                                                 SettingsNotifier& settings,
                                                                 QString alias, int port) {
    std::optional<ServerState> state = co_await server.restartServerOnPort(std::move(alias), port);
    if (state) {
        co_await settings.setDeviceName(state->alias);
        co_await settings.setPort(state->port);
    }
    co_return state;
}

}  // namespace vf
