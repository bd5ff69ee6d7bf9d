#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <functional>
#include <memory>

#include "app/base/clock.h"
#include "app/ui/shell/snack_bar_model.h"

class QQuickWindow;

namespace vf {

// The root view's link to the application (`AppShell` in QML): it starts the
// application services once, after the first frame of the home page, holds
// the window's snack bar, knows the root view (its navigator and dialog
// layer) and runs the application shortcuts.
//
// Start-up makes one per engine, as a child of the engine, before the root
// view loads; QML reaches that one.
class AppShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool servicesStarted READ servicesStarted NOTIFY servicesStartedChanged)
    // True from the home page's first frame on (at once on a hidden start):
    // what the screens make only later may load its types from then on.
    Q_PROPERTY(bool homeShown READ homeShown NOTIFY homeShownChanged)
    Q_PROPERTY(vf::SnackBarModel* snackBar READ snackBar CONSTANT)
    // Pages of the root navigator slide in horizontally from the trailing
    // edge instead of the style's own transition (chosen at start-up).
    Q_PROPERTY(bool horizontalPageSlide READ horizontalPageSlide NOTIFY horizontalPageSlideChanged)
  public:
    using StartServices = std::function<QCoro::Task<>()>;

    AppShell(StartServices startServices, QQuickWindow* window, QObject* parent = nullptr,
             std::shared_ptr<Clock> clock = systemClock());

    // The shell made for `engine`, or null (QML then reports the singleton
    // as missing) when start-up made none.
    static AppShell* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool servicesStarted() const { return servicesStarted_; }
    bool homeShown() const { return homeShown_; }

    bool horizontalPageSlide() const { return horizontalPageSlide_; }
    // Set before the root view loads; the navigator takes it when complete.
    void setHorizontalPageSlide(bool on);

    // Called by the home page when it is complete; the services start after
    // the window has shown its next frame.
    Q_INVOKABLE void homePageReady();

    SnackBarModel* snackBar() { return &snackBar_; }

    // The root view registers itself when complete; it offers the QML
    // functions `popNavigator()` and `popNavigatorToFirst()` and holds the
    // navigator as `navigator`. Dialogs open above it.
    Q_INVOKABLE void attachRoot(QQuickItem* root);
    QQuickItem* rootItem() const;

    // Pops the navigator's top route when there is one above the first and
    // its page does not refuse (a page with `canPop: false` stays, and its
    // `backRequested()` runs when it has one). True when it popped.
    Q_INVOKABLE bool popRoute();
    // Pops the navigator down to its first page.
    void popToFirst();

    // The quit and close-window shortcuts: quit in the one orderly way, or
    // handle a close request as if the user closed the window.
    Q_INVOKABLE void quitApp();
    Q_INVOKABLE void closeMainWindowAsUser();

  signals:
    void servicesStartedChanged();
    void homeShownChanged();
    void horizontalPageSlideChanged();

  private:
    void runServices();

    StartServices startServices_;
    QPointer<QQuickWindow> window_;
    SnackBarModel snackBar_;
    QPointer<QQuickItem> root_;
    bool requested_ = false;
    bool servicesStarted_ = false;
    bool horizontalPageSlide_ = false;
    bool homeShown_ = false;
};

}  // namespace vf
