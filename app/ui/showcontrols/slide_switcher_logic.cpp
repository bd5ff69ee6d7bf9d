#include "app/ui/showcontrols/slide_switcher_logic.h"

#include <algorithm>

namespace vf {

SlideSwitcherLogic::SlideSwitcherLogic(QObject* parent) : QObject(parent) {}

void SlideSwitcherLogic::present(const QString& key, const QString& type, bool forward,
                                 bool playing, int intervalSeconds) {
    if (keys_[current_].isEmpty() || key == keys_[current_]) {
        if (keys_[current_] != key) {
            keys_[current_] = key;
            emit slotsChanged();
            emit layersChanged();
        }
        return;
    }
    // The slide coming in goes out; one still going out goes at once.
    const int incoming = 1 - current_;
    keys_[incoming] = key;
    current_ = incoming;
    changeType_ = slideshowTransitionTypeFromName(type).value_or(SlideshowTransitionType::slide);
    changeForward_ = forward;
    if (changeType_ == SlideshowTransitionType::none) {
        keys_[1 - current_].clear();
        durationMs_ = 0;
        progress_ = 1;
        emit slotsChanged();
        emit layersChanged();
        return;
    }
    durationMs_ = transitionDurationMs(intervalSeconds, playing);
    progress_ = 0;
    emit slotsChanged();
    emit layersChanged();
    emit changeStarted();
}

void SlideSwitcherLogic::setProgress(double progress) {
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == progress_) {
        return;
    }
    progress_ = progress;
    if (progress_ >= 1 && changing()) {
        keys_[1 - current_].clear();
        emit slotsChanged();
    }
    emit layersChanged();
}

void SlideSwitcherLogic::setViewWidth(double width) {
    if (width != width_) {
        width_ = width;
        emit layersChanged();
    }
}

void SlideSwitcherLogic::setShorterSide(double side) {
    if (side != shorterSide_) {
        shorterSide_ = side;
        emit layersChanged();
    }
}

SlideTransitionLayer SlideSwitcherLogic::layerOf(int slot) const {
    if (slot < 0 || slot > 1 || keys_[slot].isEmpty()) {
        SlideTransitionLayer hidden;
        hidden.shown = false;
        return hidden;
    }
    const TransitionLayers layers = buildTransitionLayers(
        changing(), easeTransition(progress_), transitionShiftFactor(width_, shorterSide_),
        changeType_, changeForward_);
    if (slot == current_) {
        return layers.incoming;
    }
    return layers.outgoing.value_or(SlideTransitionLayer{});
}

}  // namespace vf
