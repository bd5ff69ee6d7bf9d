#pragma once

#include <QCoroTask>

namespace vf {

class AppContainer;

// The long-running services, started once after the home page's first frame.
QCoro::Task<> startAppServices(AppContainer& container);

}  // namespace vf
