#pragma once

#include <QCoroTask>
#include <QString>

namespace vf {

class AppContainer;

// The long-running services, started once after the home page's first frame.
QCoro::Task<> startAppServices(AppContainer& container);

// Tells the user that the server did not start. The home page shows this as
// an error snack bar; until the screens provide one it is a WARNING line.
void reportServerStartFailure(const QString& errorText);

}  // namespace vf
