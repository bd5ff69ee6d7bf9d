#pragma once

#include <QCoroTask>

namespace vf {

class AppContainer;

// The long-running services, started once after the home page's first frame.
QCoro::Task<> startAppServices(AppContainer& container);

// The network state refreshed, then the quick smart scan.
QCoro::Task<> startNetworkServices(AppContainer& container);

// Every new network state record rebuilds discovery on the new network
// (`restartDiscoveryOnNetworkChange`). The root view installs this once.
void watchNetworkStateForRestarts(AppContainer& container);

// One coalesced network restart; a failure is logged.
QCoro::Task<> restartDiscoveryOnNetworkChange(AppContainer& container);

}  // namespace vf
