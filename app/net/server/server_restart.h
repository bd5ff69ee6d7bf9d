#pragma once

#include <QString>
#include <optional>

#include <QCoroTask>

#include "app/net/server/server_state.h"

namespace vf {

class ServerNotifier;
class SettingsNotifier;

// Restarts the server on this alias and port, then writes the alias and
// port that the server really uses back to the settings (it replaces an
// empty alias by the default device name and an invalid port by the
// default port). Returns the new state, or none when the start was refused;
// the restart's errors reach the caller and nothing is written back then.
QCoro::Task<std::optional<ServerState>> restartServerWritingBack(ServerNotifier& server,
                                                                 SettingsNotifier& settings,
                                                                 QString alias, int port);

}  // namespace vf
