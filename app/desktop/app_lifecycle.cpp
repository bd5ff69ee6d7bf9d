#include "app/desktop/app_lifecycle.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/base/bounded_wait.h"
#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/desktop/app_screens.h"
#include "app/desktop/show_endings.h"
#include "app/desktop/tray_icon.h"
#include "app/desktop/window_manager.h"
#include "app/desktop/window_watcher.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"

namespace vf {

namespace {

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Runs one step of a sequence in which every step is tried: a failure is
// logged with `warning` and the sequence goes on.
QCoro::Task<> tryStep(const Logger& logger, const QString& warning, QCoro::Task<> step) {
    try {
        co_await step;
    } catch (const std::exception& e) {
        logger.warning(warning, errorText(e));
    }
}

}  // namespace

AppLifecycle::AppLifecycle(WindowManager& window, WindowWatcher& watcher, TrayIcon& tray,
                           std::shared_ptr<ShowEndings> shows, std::shared_ptr<Clock> clock,
                           QObject* parent)
    : QObject(parent),
      window_(window),
      watcher_(watcher),
      tray_(tray),
      shows_(std::move(shows)),
      clock_(std::move(clock)),
      headless_(std::make_shared<AppScreens>()) {
    connect(&tray_, &TrayIcon::clicked, this, &AppLifecycle::onTrayIconClick);
    connect(&tray_, &TrayIcon::rightClicked, this, &AppLifecycle::onTrayIconRightClick);
    // Queued: quitting removes the menu whose item is still being delivered.
    connect(&tray_, &TrayIcon::menuItemChosen, this, &AppLifecycle::onTrayMenuItem,
            Qt::QueuedConnection);
    watcher_.setCloseHandler([this] { onWindowClose(); });
}

AppLifecycle::~AppLifecycle() {
    disconnect(languageConnection_);
}

std::shared_ptr<AppScreens> AppLifecycle::screens() {
    if (hooks_.screens) {
        if (std::shared_ptr<AppScreens> screens = hooks_.screens()) {
            return screens;
        }
    }
    return headless_;
}

bool AppLifecycle::closeToTray() const {
    return hooks_.closeToTray ? hooks_.closeToTray() : true;
}

void AppLifecycle::exitProcess(int code) {
    if (hooks_.exitProcess) {
        hooks_.exitProcess(code);
    } else {
        QCoreApplication::exit(code);
    }
}

// ---- the tray entry ----

void AppLifecycle::initTray() {
    if (!trayWanted_) {
        trayWanted_ = true;
        // The labels follow every later language change.
        languageConnection_ = connect(&localeSettings(), &LocaleSettings::localeApplied, this,
                                      &AppLifecycle::initTray);
    }
    try {
        tray_.remove();
        const TextCatalog& t = currentTranslations();
        tray_.install(kTrayIconPath,
                      {TrayMenuItem{kTrayOpenKey, t.text("showApp")},
                       TrayMenuItem{kTrayCloseKey, t.text("quit")}},
                      kTrayTooltip);
    } catch (const std::exception& e) {
        loggers::trayHelper().warning(QStringLiteral("Failed to init tray"), errorText(e));
    }
}

bool AppLifecycle::trayHostAvailable() const {
    return tray_.hostAvailable();
}

bool AppLifecycle::windowWasActiveJustNow() const {
    return window_.isVisible() && !window_.isMinimized() &&
           watcher_.activeWithin(kClickFocusGraceMs);
}

void AppLifecycle::onTrayIconClick() {
    try {
        if (windowWasActiveJustNow()) {
            hideAppWindow();
        } else {
            activateAppWindow(true);
        }
    } catch (const std::exception& e) {
        loggers::trayHelper().warning(QStringLiteral("Failed to activate app window"),
                                      errorText(e));
    }
}

void AppLifecycle::onTrayIconRightClick() {
    // The menu opens without bringing the application to the front.
    tray_.popUpMenu();
}

void AppLifecycle::onTrayMenuItem(const QString& key) {
    if (key == kTrayOpenKey) {
        try {
            activateAppWindow(true);
        } catch (const std::exception& e) {
            loggers::trayHelper().warning(QStringLiteral("Failed to activate app window"),
                                          errorText(e));
        }
    } else if (key == kTrayCloseKey) {
        quitApp();
    }
}

// ---- the window ----

void AppLifecycle::activateAppWindow(bool scan) {
    if (window_.isMinimized()) {
        window_.restore();
    }
    window_.show();
    window_.focus();
    if (scan && hooks_.startForcedQuickScan) {
        hooks_.startForcedQuickScan();
    }
}

QCoro::Task<> AppLifecycle::activateAppWindowIfNotOnTop() {
    QPointer<AppLifecycle> self(this);
    try {
        const std::function<QCoro::Task<bool>()> onTop = hooks_.windowIsOnTop;
        bool onTopNow = false;
        if (onTop) {
            onTopNow = co_await onTop();
        } else {
            onTopNow = windowWasActiveJustNow();
        }
        if (!self || onTopNow) {
            co_return;
        }
        activateAppWindow(false);
    } catch (const std::exception& e) {
        loggers::trayHelper().warning(QStringLiteral("Failed to activate app window"),
                                      errorText(e));
    }
}

QCoro::Task<> AppLifecycle::runActivateIfNotOnTop(std::shared_ptr<AsyncCompletion> done) {
    co_await activateAppWindowIfNotOnTop();
    done->finish();
}

QCoro::Task<> AppLifecycle::activateAppWindowOnce() {
    if (!pendingActivation_ || pendingActivation_->isDone()) {
        pendingActivation_ = AsyncCompletion::create();
        runActivateIfNotOnTop(pendingActivation_);
    }
    const std::shared_ptr<AsyncCompletion> pending = pendingActivation_;
    co_await pending->waitIgnoringFailure();
}

void AppLifecycle::hideAppWindow() {
    window_.hide();
}

void AppLifecycle::enablePreventClose() {
    try {
        window_.setPreventClose(true);
    } catch (const std::exception& e) {
        loggers::trayHelper().warning(QStringLiteral("Failed to set prevent close"), errorText(e));
    }
}

void AppLifecycle::reportUnconfirmedClose(const QString& displayAlias) {
    const std::shared_ptr<AppScreens> shown = screens();
    if (shown->screenStackAvailable()) {
        shown->showErrorSnackBar(currentTranslations().format(
            "showCloseUnconfirmed", {{"name", shownPeerText(displayAlias)}}));
    }
}

// ---- quitting ----

QCoro::Task<> AppLifecycle::quitApp(bool windowAlreadyHidden) {
    if (quitting_) {
        co_return;
    }
    quitting_ = true;
    QPointer<AppLifecycle> self(this);
    const Logger& log = loggers::trayHelper();

    const RunningShows shows = shows_->running();
    if (shows.outgoing) {
        const bool ended = co_await shows_->endOutgoingShow();
        if (!self) {
            co_return;
        }
        if (!ended) {
            // The show goes on, and so does the application: later close
            // requests and geometry saves must work again.
            quitting_ = false;
            watcher_.setClosing(false);
            try {
                activateAppWindow(false);
            } catch (const std::exception& e) {
                log.warning(QStringLiteral("Failed to restore window after remote end failure"),
                            errorText(e));
            }
            reportUnconfirmedClose(shows.outgoingDisplayAlias);
            co_return;
        }
    }

    if (!windowAlreadyHidden) {
        try {
            window_.hide();
        } catch (const std::exception& e) {
            log.warning(QStringLiteral("Failed to hide window while exiting"), errorText(e));
        }
    }

    // Every show is ended, each peer told, even when an earlier end failed.
    const QString cleanupFailed = QStringLiteral("Failed to clean up gallery state while exiting");
    const std::shared_ptr<ShowEndings> endings = shows_;
    const EndSessionOptions withoutScan{false};
    co_await tryStep(log, cleanupFailed, endings->endOutgoingSession(withoutScan));
    co_await tryStep(log, cleanupFailed, endings->endIncomingSession(withoutScan));
    co_await tryStep(log, cleanupFailed, endings->endLocalShow());
    if (!self) {
        co_return;
    }

    // The tray icon goes while the exit is announced; both within 400 ms.
    const std::shared_ptr<Clock> clock = clock_;
    auto cleanup = [](TrayIcon* tray, std::function<QCoro::Task<>()> announce) -> QCoro::Task<> {
        tray->remove();
        if (announce) {
            co_await announce();
        }
    };
    const bool cleanedUp =
        co_await awaitAtMost(*clock, kExitCleanupBoundMs, cleanup(&tray_, hooks_.announceExit),
                             AsyncCompletion::Resume::InFinish) == BoundedWait::completed;
    if (!self) {
        co_return;
    }
    if (!cleanedUp) {
        log.warning(QStringLiteral("Exit cleanup did not complete"));
    }

    try {
        window_.setPreventClose(false);
        window_.destroy();
        co_return;
    } catch (const std::exception& e) {
        log.warning(QStringLiteral("Failed to destroy window while exiting"), errorText(e));
    }
    exitProcess(0);
}

// ---- closing the window ----

QCoro::Task<> AppLifecycle::onWindowClose() {
    if (watcher_.closing()) {
        co_return;
    }
    watcher_.setClosing(true);
    watcher_.cancelGeometrySave();
    QPointer<AppLifecycle> self(this);
    const Logger& log = loggers::windowWatcher();
    try {
        const bool toTray = closeToTray();
        const RunningShows shows = shows_->running();
        const std::shared_ptr<ShowEndings> endings = shows_;

        if (shows.any()) {
            const std::shared_ptr<AppScreens> shown = screens();
            if (!shown->screenStackAvailable()) {
                watcher_.setClosing(false);
                co_return;
            }
            const TextCatalog& t = currentTranslations();
            const std::optional<bool> confirmed = co_await shown->showConfirmDialog(
                t.text("endShowQuestion"), t.text("activeSlideshowWillEndOnQuit"));
            if (!self) {
                co_return;
            }
            if (confirmed != true) {
                watcher_.setClosing(false);
                co_return;
            }
        }

        if (shows.outgoing) {
            const bool ended = co_await endings->endOutgoingShow();
            if (!self) {
                co_return;
            }
            if (!ended) {
                reportUnconfirmedClose(shows.outgoingDisplayAlias);
                watcher_.setClosing(false);
                co_return;
            }
        }

        // Without a notification area the window could not be reached
        // again once hidden: closing to the tray minimises it instead.
        bool hidden = false;
        if (!toTray || tray_.hostAvailable()) {
            try {
                window_.hide();
                hidden = true;
            } catch (const std::exception& e) {
                log.warning(QStringLiteral("Failed to hide window while closing"), errorText(e));
            }
        }

        const std::shared_ptr<Clock> clock = clock_;
        const bool saved =
            co_await awaitAtMost(*clock, kCloseSaveBoundMs, watcher_.persistWindowGeometry(),
                                 AsyncCompletion::Resume::InFinish) == BoundedWait::completed;
        if (!self) {
            co_return;
        }
        if (!saved) {
            log.warning(QStringLiteral("Failed to persist window dimensions while closing"));
        }

        if (!toTray) {
            // The closing flag stays set unless quitting turns back.
            co_await quitApp(hidden);
            co_return;
        }

        if (shows.any()) {
            const EndSessionOptions options;
            co_await endings->endOutgoingSession(options);
            co_await endings->endIncomingSession(options);
            co_await endings->endLocalShow();
            if (!self) {
                co_return;
            }
        }

        if (!hidden) {
            try {
                window_.minimize();
            } catch (const std::exception& e) {
                log.warning(QStringLiteral("Failed to minimize window after hide failure"),
                            errorText(e));
            }
        }
        watcher_.setClosing(false);
    } catch (const std::exception& e) {
        if (self) {
            watcher_.setClosing(false);
        }
        log.warning(QStringLiteral("Failed to close window"), errorText(e));
    }
}

QCoro::Task<> AppLifecycle::closeMainWindowAsUser() {
    co_await onWindowClose();
}

// ---- the platform ends the application ----

QCoro::Task<> AppLifecycle::endForTermination() {
    const Logger& log = loggers::trayHelper();
    const QString failed = QStringLiteral("Failed to end the shows before terminating");
    const std::shared_ptr<ShowEndings> endings = shows_;
    const std::function<QCoro::Task<>()> announceExit = hooks_.announceExit;
    const EndSessionOptions withoutScan{false};
    co_await tryStep(log, failed, endings->endOutgoingSession(withoutScan));
    co_await tryStep(log, failed, endings->endIncomingSession(withoutScan));
    co_await tryStep(log, failed, endings->endLocalShow());
    if (announceExit) {
        const QString announceFailed =
            QStringLiteral("Failed to announce the exit before terminating");
        co_await tryStep(log, announceFailed, announceExit());
    }
}

}  // namespace vf
