#include "app/ui/shell/snack_bar_model.h"

#include <algorithm>

namespace vf {

SnackBarModel::SnackBarModel(std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {
    changes_.track();
}

void SnackBarModel::showError(const QString& text) {
    show(text, true, std::nullopt, true, kErrorMs);
}

void SnackBarModel::showInfo(const QString& text, std::optional<SnackBarAction> action) {
    const bool closeIcon = !action.has_value();
    show(text, false, std::move(action), closeIcon, kInfoMs);
}

void SnackBarModel::show(const QString& text, bool error, std::optional<SnackBarAction> action,
                         bool closeIcon, qint64 durationMs) {
    // The shown bar goes at once; its timer with it.
    timer_.reset();
    shown_ = true;
    text_ = text;
    error_ = error;
    action_ = std::move(action);
    showCloseIcon_ = closeIcon;
    ++serial_;
    const int serial = serial_;
    timer_ = clock_->callAfter(durationMs, [this, serial] {
        if (serial == serial_) {
            dismiss();
        }
    });
    changes_.notify();
}

void SnackBarModel::dismiss() {
    // Destroying the timer inside its own callback is allowed.
    timer_.reset();
    if (!shown_) {
        return;
    }
    shown_ = false;
    action_.reset();
    changes_.notify();
}

void SnackBarModel::triggerAction() {
    if (!shown_ || !action_) {
        return;
    }
    std::function<void()> onPressed = action_->onPressed;
    dismiss();
    if (onPressed) {
        onPressed();
    }
}

bool SnackBarModel::swipeEnded(qreal distance, qreal barHeight) {
    if (!shown_ || barHeight <= 0 || distance < barHeight * kSwipeDismissShare) {
        return false;
    }
    dismiss();
    return true;
}

void SnackBarModel::setCoverHeight(qreal height) {
    height = std::max<qreal>(0, height);
    if (qFuzzyCompare(height + 1, coverHeight_ + 1)) {
        return;
    }
    coverHeight_ = height;
    changes_.notify();
}

}  // namespace vf
