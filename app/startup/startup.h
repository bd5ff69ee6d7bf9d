#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/base/app_container.h"
#include "app/startup/ui_startup_options.h"

namespace vf {

struct HostStartup;

// Prepares everything that must exist before the first frame and returns
// the provider container, or nothing when a running instance took over.
QCoro::Task<std::unique_ptr<AppContainer>> bootstrap(QStringList arguments);

// Runs bootstrap, then puts the root view into the main window. A start
// that fails is logged, shown in the start-up failure window and ends the
// process with 1.
QCoro::Task<> appMain(QStringList arguments);

// Tells the user why the start failed: the window's title, its sentence and
// the reason, and returns once the user has closed it. The default is a
// message window, shown only where there is a screen for it (not on the
// offscreen or minimal platform, where the log line is all); tests give
// their own.
using StartupFailureWindow =
    std::function<void(const QString& title, const QString& text, const QString& reason)>;
void setStartupFailureWindow(StartupFailureWindow window);

}  // namespace vf
