#include "app/ui/showcontrols/interval_choice.h"

#include <algorithm>
#include <cmath>

namespace vf {

IntervalChoice::IntervalChoice(QObject* parent) : QObject(parent) {
    changes_.track();
}

void IntervalChoice::setInitialSeconds(int seconds) {
    initial_ = seconds;
    select(seconds);
}

int IntervalChoice::seconds() const {
    return static_cast<int>(std::round(selected_));
}

void IntervalChoice::decrease() {
    select(seconds() - 1);
}

void IntervalChoice::increase() {
    select(seconds() + 1);
}

void IntervalChoice::slideTo(double position) {
    if (std::isnan(position)) {
        return;
    }
    select(std::round(position));
}

void IntervalChoice::select(double seconds) {
    const double clamped = std::clamp(seconds, double(kMinimum), double(kMaximum));
    selected_ = clamped;
    changes_.notify();
}

}  // namespace vf
