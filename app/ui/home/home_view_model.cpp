#include "app/ui/home/home_view_model.h"

#include <QTimer>
#include <cmath>
#include "app/ui/components/engine_singleton.h"

#include "app/base/logging.h"
#include "app/desktop/app_screens.h"
#include "app/i18n/locale_settings.h"

namespace vf {

namespace {

// Scans run on their own; their failures are the scanner's to report.
QCoro::Task<> runDetached(std::function<QCoro::Task<>(bool)> scan, bool checkPaired) {
    try {
        co_await scan(checkPaired);
    } catch (const std::exception& e) {
        loggers::nearbyDevices().warning(QStringLiteral("Quick scan failed"),
                                         QString::fromUtf8(e.what()));
    }
}

}  // namespace

HomeViewModel::HomeViewModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    changes_.track();
}

HomeViewModel* HomeViewModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    return engineSingleton<HomeViewModel>(engine);
}

QString HomeViewModel::fabAction() const {
    switch (tab_) {
        case HomeTab::show:
            return QStringLiteral("quickOptions");
        case HomeTab::recent:
            if (recentSelectionMode_) {
                return {};
            }
            return recentZoom_ == 0 ? QStringLiteral("zoomIn") : QStringLiteral("zoomOut");
        case HomeTab::devices:
            return QStringLiteral("addDevice");
        case HomeTab::settings:
        case HomeTab::about:
            break;
    }
    return {};
}

QString HomeViewModel::fabTooltipKey() const {
    // The catalog keys are the actions' own names.
    return fabAction();
}

void HomeViewModel::setStarted(bool started) {
    if (started_ != started) {
        started_ = started;
        changes_.notify();
    }
}

void HomeViewModel::setServerRunning(bool running) {
    if (serverRunning_ != running) {
        serverRunning_ = running;
        changes_.notify();
    }
}

void HomeViewModel::setRecentZoomValue(int zoom) {
    if (recentZoom_ != zoom) {
        recentZoom_ = zoom;
        changes_.notify();
    }
}

void HomeViewModel::setRecentSelectionMode(bool on) {
    if (recentSelectionMode_ != on) {
        recentSelectionMode_ = on;
        changes_.notify();
    }
}

void HomeViewModel::setViewWidth(double width) {
    const bool compact = !std::isnan(width) && width < kCompactBelow;
    if (compact_ != compact) {
        compact_ = compact;
        changes_.notify();
    }
    resetCompactRoute();
}

void HomeViewModel::resetCompactRoute() {
    if (!compact_ || (tab_ != HomeTab::settings && tab_ != HomeTab::about) || resetScheduled_) {
        return;
    }
    resetScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        resetScheduled_ = false;
        if (compact_ && (tab_ == HomeTab::settings || tab_ == HomeTab::about)) {
            selectHomeTab(0);
        }
    });
}

void HomeViewModel::selectHomeTab(int index) {
    const std::optional<HomeTab> tab = homeTabAt(index);
    if (!tab) {
        return;
    }
    if (parts_.tabs) {
        parts_.tabs->setHomeTab(*tab);
    }
    if (tab_ != *tab) {
        tab_ = *tab;
        changes_.notify();
    }
    if (*tab == HomeTab::show && parts_.quickScan) {
        runDetached(parts_.quickScan, true);
    }
    resetCompactRoute();
}

QString HomeViewModel::openHomeDestination(int index, bool drawerMode) {
    if (index >= kHomeTabCount) {
        confirmAndStartServer();
        return {};
    }
    if (drawerMode && index == static_cast<int>(HomeTab::settings)) {
        return QStringLiteral("settings");
    }
    if (drawerMode && index == static_cast<int>(HomeTab::about)) {
        return QStringLiteral("about");
    }
    selectHomeTab(index);
    return {};
}

QString HomeViewModel::triggerFab() {
    const QString action = fabAction();
    if (action == QLatin1String("zoomIn") || action == QLatin1String("zoomOut")) {
        const int zoom = action == QLatin1String("zoomIn") ? 1 : 0;
        if (parts_.setRecentZoom) {
            parts_.setRecentZoom(zoom);
        }
        return {};
    }
    return action;
}

void HomeViewModel::confirmAndStartServer() {
    confirmAndStartServerTask();
}

QCoro::Task<> HomeViewModel::confirmAndStartServerTask() {
    const std::shared_ptr<AppScreens> screens = parts_.screens;
    if (!screens || !parts_.restartServer || !parts_.quickScan) {
        co_return;
    }
    const TextCatalog& t = currentTranslations();
    const bool confirmed = co_await screens->showMessageDialog(
        t.text("serverError"), t.text("serverUnreachableHint"), t.text("restartServerLabel"), true);
    if (!confirmed) {
        co_return;
    }
    QPointer<HomeViewModel> self(this);
    try {
        co_await parts_.restartServer();
        if (!self) {
            co_return;
        }
        screens->showInfoSnackBar(currentTranslations().text("serverRestarted"));
        co_await parts_.quickScan(false);
    } catch (const std::exception& e) {
        if (self) {
            screens->showErrorSnackBar(QString::fromUtf8(e.what()));
        }
    }
}

}  // namespace vf
