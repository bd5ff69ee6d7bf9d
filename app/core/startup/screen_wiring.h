#pragma once

class QQmlEngine;

namespace vf {

class AppContainer;
class AppShell;

// Makes the view models that QML reaches as singletons, as children of the
// engine, and feeds them the notifiers they watch.
void installScreenModels(AppContainer& container, QQmlEngine* engine, AppShell* shell);

}  // namespace vf
