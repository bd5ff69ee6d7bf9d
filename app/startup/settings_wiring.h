#pragma once

class QQmlEngine;

namespace vf {

class AppContainer;

// Makes the settings page's, the network log page's and the about page's
// view models, as children of the engine, and feeds them what they watch.
void installSettingsScreens(AppContainer& container, QQmlEngine* engine);

}  // namespace vf
