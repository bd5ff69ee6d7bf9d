#pragma once

#include <QCoroTask>
#include <QString>

namespace vf {

class AppContainer;

inline constexpr int kAutostartDelayMs = 2000;

// The long-running services, started once after the home page's first
// frame: the network restarts on new network states first, the sleep and
// wake handler last.
QCoro::Task<> startAppServices(AppContainer& container);

// The window's brightness from the theme, the network state refreshed, the
// server started, then the quick smart scan; on the desktop the autostart
// entry follows the setting 2 s later (read when the timer fires).
QCoro::Task<> startNetworkServices(AppContainer& container);

// A stop of the server ends the incoming show.
void connectServerToShows(AppContainer& container);

// Tells the user that the server did not start. The home page shows this as
// an error snack bar; until the screens provide one it is a WARNING line.
void reportServerStartFailure(const QString& errorText);

// One event of the sleep notifier: "sleep" announces the exit, "woke_up"
// re-reads the network, restarts discovery and runs a forced quick scan,
// "terminate_app" ends the shows and announces the exit. Other texts are
// ignored.
QCoro::Task<> handleSleepEvent(AppContainer& container, QString event);

// Every new network state record rebuilds discovery on the new network
// (`restartDiscoveryOnNetworkChange`). Installed once, as the services
// start; a state published before counts as new.
void watchNetworkStateForRestarts(AppContainer& container);

// One coalesced network restart; a failure is logged.
QCoro::Task<> restartDiscoveryOnNetworkChange(AppContainer& container);

// Joins the desktop integration made by the desktop start to the
// container: settings, the exit announcement, scans, shows and screens.
void connectDesktopToContainer(AppContainer& container);

}  // namespace vf
