#include "app/ui/welcome/welcome_view_model.h"

#include <QPointer>
#include <cmath>
#include "app/ui/components/engine_singleton.h"

#include "app/base/logging.h"

namespace vf {

WelcomeViewModel::WelcomeViewModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), showWelcome_(!parts_.completed) {}

WelcomeViewModel* WelcomeViewModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    return engineSingleton<WelcomeViewModel>(engine);
}

int WelcomeViewModel::selectedLocale() const {
    const std::optional<int> setting = parts_.localeSetting ? parts_.localeSetting() : std::nullopt;
    return setting.value_or(-1);
}

int WelcomeViewModel::hintLocale() const {
    return parts_.currentLocale ? parts_.currentLocale() : 0;
}

QCoro::Task<> WelcomeViewModel::completeWelcome() {
    QPointer<WelcomeViewModel> self(this);
    if (parts_.storeCompleted) {
        co_await parts_.storeCompleted();
    }
    if (self && showWelcome_) {
        showWelcome_ = false;
        emit showWelcomeChanged();
    }
}

void WelcomeViewModel::changeLanguage(int locale) {
    if (!parts_.changeLocale) {
        return;
    }
    [](std::function<QCoro::Task<>(int)> change, int chosen) -> QCoro::Task<> {
        try {
            co_await change(chosen);
        } catch (const std::exception& e) {
            loggers::init().warning(QStringLiteral("Changing the language failed"),
                                    QString::fromUtf8(e.what()));
        }
    }(parts_.changeLocale, locale);
}

WelcomePager::WheelDecision WelcomePager::decideWheel(bool pointerOverSlides, bool pageScrollable,
                                                      double dx, double dy, bool animating,
                                                      int currentPage, int slideCount) {
    if (!pointerOverSlides && pageScrollable) {
        return {};
    }
    const double amount = std::abs(dx) > std::abs(dy) ? dx : dy;
    if (amount == 0) {
        return {};
    }
    const int target = currentPage + (amount > 0 ? 1 : -1);
    const bool valid = target >= 0 && target < slideCount;
    return WheelDecision{valid || animating, valid ? target : -1};
}

int WelcomePager::slideHeight(double titleHeight, double bodyHeight) {
    return int(std::ceil(48 + 44 + 56 + 16 + titleHeight + 12 + bodyHeight));
}

WelcomePager::WelcomePager(QObject* parent) : QObject(parent) {
    changes_.track();
}

void WelcomePager::setPointerOverSlides(bool over) {
    pointerOverSlides_ = over;
    changes_.notify();
}

void WelcomePager::setWithGate(bool withGate) {
    withGate_ = withGate;
    changes_.notify();
}

void WelcomePager::setCurrentPage(int page) {
    if (page >= 0 && page < kSlides && page != currentPage_) {
        currentPage_ = page;
        changes_.notify();
    }
}

bool WelcomePager::requestPage(int target) {
    if (animating_ || target < 0 || target >= kSlides || target == currentPage_) {
        return false;
    }
    animating_ = true;
    changes_.notify();
    return true;
}

void WelcomePager::pageAnimationFinished() {
    if (animating_) {
        animating_ = false;
        changes_.notify();
    }
}

void WelcomePager::next() {
    const int target = currentPage_ + 1;
    if (requestPage(target)) {
        emit pageRequested(target, true);
    }
}

bool WelcomePager::handleWheel(bool pageScrollable, double dx, double dy) {
    const WheelDecision d =
        decideWheel(pointerOverSlides_, pageScrollable, dx, dy, animating_, currentPage_, kSlides);
    if (d.target >= 0 && requestPage(d.target)) {
        emit pageRequested(d.target, false);
    }
    return d.claim;
}

void WelcomePager::complete() {
    completeTask();
}

QCoro::Task<> WelcomePager::completeTask() {
    if (completing_) {
        co_return;
    }
    completing_ = true;
    changes_.notify();
    QPointer<WelcomePager> self(this);
    QPointer<WelcomeViewModel> gate(gate_);
    if (!gate && withGate_) {
        if (QQmlEngine* engine = qmlEngine(this)) {
            gate = WelcomeViewModel::create(engine, engine);
        }
    }
    try {
        if (gate) {
            co_await gate->completeWelcome();
        }
    } catch (const std::exception& e) {
        loggers::init().warning(QStringLiteral("Completing the welcome failed"),
                                QString::fromUtf8(e.what()));
    }
    if (!self) {
        co_return;
    }
    completing_ = false;
    changes_.notify();
    if (!gate) {
        emit routeCompleted();
    }
}

}  // namespace vf
