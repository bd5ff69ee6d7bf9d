#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>

#include "app/base/async_completion.h"
#include "app/base/clock.h"

namespace vf {

class AppScreens;
class ShowEndings;
class TrayIcon;
class WindowManager;
class WindowWatcher;

inline const QString kTrayIconPath = QStringLiteral(":/img/menubar-36.png");
inline const QString kTrayTooltip = QStringLiteral("Vistafold");
inline const QString kTrayOpenKey = QStringLiteral("open");
inline const QString kTrayCloseKey = QStringLiteral("close");

// What the desktop's window and quit handling needs of the rest of the
// application. Start-up fills it in once the provider container exists;
// until then nothing is announced, no scan runs and the screens are the
// headless ones.
struct DesktopHooks {
    std::function<bool()> closeToTray;                     // none: on
    std::function<QCoro::Task<>()> announceExit;           // the exit datagram
    std::function<void()> startForcedQuickScan;            // not waited for
    std::function<std::shared_ptr<AppScreens>()> screens;  // none: headless
    std::function<QCoro::Task<bool>()> windowIsOnTop;      // none: active just now
    std::function<void(int)> exitProcess;                  // none: QCoreApplication::exit
};

// The tray entry, bringing the main window forward or hiding it, closing it
// and the one orderly way to quit. Everything runs on the event loop; the
// quitting flag makes quitApp run once, the watcher's closing flag does the
// same for close requests.
class AppLifecycle : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kExitCleanupBoundMs = 400;
    static constexpr qint64 kCloseSaveBoundMs = 250;
    // A click on the tray icon can take the focus from the window before
    // it arrives: the window counts as active when it was so this recently.
    static constexpr qint64 kClickFocusGraceMs = 500;

    AppLifecycle(WindowManager& window, WindowWatcher& watcher, TrayIcon& tray,
                 std::shared_ptr<ShowEndings> shows, std::shared_ptr<Clock> clock,
                 QObject* parent = nullptr);
    ~AppLifecycle() override;

    void setHooks(DesktopHooks hooks) { hooks_ = std::move(hooks); }
    void setShowEndings(std::shared_ptr<ShowEndings> shows) { shows_ = std::move(shows); }

    // Rebuilds the tray entry in the current language; also after every
    // later language change. A failure is logged ("Failed to init tray").
    void initTray();
    bool trayHostAvailable() const;

    void onTrayIconClick();
    void onTrayIconRightClick();
    void onTrayMenuItem(const QString& key);

    // Restored, shown, focused; with `scan` a forced quick scan starts.
    // Failures reach the caller.
    void activateAppWindow(bool scan = false);
    QCoro::Task<> activateAppWindowIfNotOnTop();
    // One shared run of activateAppWindowIfNotOnTop for concurrent callers.
    QCoro::Task<> activateAppWindowOnce();
    void hideAppWindow();

    QCoro::Task<> quitApp(bool windowAlreadyHidden = false);
    QCoro::Task<> onWindowClose();
    QCoro::Task<> closeMainWindowAsUser();
    void enablePreventClose();

    // The platform ends the application: the shows end (each peer told, no
    // scan), the exit is announced. Every step is tried, failures logged;
    // it never throws, so the process can always end afterwards.
    QCoro::Task<> endForTermination();

    bool quitting() const { return quitting_; }

  private:
    std::shared_ptr<AppScreens> screens();
    bool closeToTray() const;
    QCoro::Task<> runActivateIfNotOnTop(std::shared_ptr<AsyncCompletion> done);
    void reportUnconfirmedClose(const QString& displayAlias);
    void exitProcess(int code);
    bool windowWasActiveJustNow() const;

    WindowManager& window_;
    WindowWatcher& watcher_;
    TrayIcon& tray_;
    std::shared_ptr<ShowEndings> shows_;
    std::shared_ptr<Clock> clock_;
    DesktopHooks hooks_;
    std::shared_ptr<AppScreens> headless_;
    std::shared_ptr<AsyncCompletion> pendingActivation_;
    QMetaObject::Connection languageConnection_;
    bool trayWanted_ = false;
    bool quitting_ = false;
};

}  // namespace vf
