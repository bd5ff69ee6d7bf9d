#pragma once

#include <QCoroTask>
#include <QStringList>
#include <memory>

#include "app/base/app_container.h"
#include "app/startup/ui_startup_options.h"

namespace vf {

struct HostStartup;

// Prepares everything that must exist before the first frame and returns
// the provider container, or nothing when a running instance took over.
QCoro::Task<std::unique_ptr<AppContainer>> bootstrap(QStringList arguments);

// Runs bootstrap, then puts the root view into the main window.
QCoro::Task<> appMain(QStringList arguments);

}  // namespace vf
