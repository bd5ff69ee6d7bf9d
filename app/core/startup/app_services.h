#pragma once

#include <QCoroTask>
#include <QString>

namespace vf {

class AppContainer;

// The long-running services, started once after the home page's first frame.
QCoro::Task<> startAppServices(AppContainer& container);

// The network state refreshed, the server started, then the quick smart scan.
QCoro::Task<> startNetworkServices(AppContainer& container);

// Tells the user that the server did not start. The home page shows this as
// an error snack bar; until the screens provide one it is a WARNING line.
void reportServerStartFailure(const QString& errorText);

// Every new network state record rebuilds discovery on the new network
// (`restartDiscoveryOnNetworkChange`). The root view installs this once.
void watchNetworkStateForRestarts(AppContainer& container);

// One coalesced network restart; a failure is logged.
QCoro::Task<> restartDiscoveryOnNetworkChange(AppContainer& container);

}  // namespace vf
