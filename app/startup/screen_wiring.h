#pragma once

class QObject;
class QQmlEngine;

namespace vf {

class AppContainer;
class AppShell;
class PairRequestPageModel;
struct FavoriteDevice;

// Makes the view models that QML reaches as singletons, and the services
// that the pages' own models find, as children of the engine, and feeds them
// the notifiers they watch.
void installScreenModels(AppContainer& container, QQmlEngine* engine, AppShell* shell);

// The pairing-request page's model for the request waiting now: its answer
// goes to that request only, and it closes once that request stops waiting.
PairRequestPageModel* makePairRequestPage(AppContainer& container, const FavoriteDevice& pending,
                                          QObject* parent = nullptr);

}  // namespace vf
