#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <functional>

class QQuickWindow;

namespace vf {

// The root view's link to the application (`AppShell` in QML): it starts the
// application services once, after the first frame of the home page.
//
// Start-up makes one per engine, as a child of the engine, before the root
// view loads; QML reaches that one.
class AppShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool servicesStarted READ servicesStarted NOTIFY servicesStartedChanged)
  public:
    using StartServices = std::function<QCoro::Task<>()>;

    AppShell(StartServices startServices, QQuickWindow* window, QObject* parent = nullptr);

    // The shell made for `engine`, or null (QML then reports the singleton
    // as missing) when start-up made none.
    static AppShell* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool servicesStarted() const { return servicesStarted_; }

    // Called by the home page when it is complete; the services start after
    // the window has shown its next frame.
    Q_INVOKABLE void homePageReady();

    // The quit and close-window shortcuts: quit in the one orderly way, or
    // handle a close request as if the user closed the window.
    Q_INVOKABLE void quitApp();
    Q_INVOKABLE void closeMainWindowAsUser();

  signals:
    void servicesStartedChanged();

  private:
    void runServices();

    StartServices startServices_;
    QPointer<QQuickWindow> window_;
    bool requested_ = false;
    bool servicesStarted_ = false;
};

}  // namespace vf
