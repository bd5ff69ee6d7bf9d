#include "app/ui/showcontrols/show_controls_model.h"

#include "app/i18n/catalog_view.h"
#include "app/settings/slideshow_transition_type.h"

namespace vf {

ShowControlsModel::ShowControlsModel(QObject* parent) : QObject(parent) {
    changes_.track();
}

void ShowControlsModel::setItemCount(int count) {
    if (count != itemCount_) {
        itemCount_ = count;
        changes_.notify();
    }
}

void ShowControlsModel::setCurrentIndex(int index) {
    if (index != currentIndex_) {
        currentIndex_ = index;
        changes_.notify();
    }
}

void ShowControlsModel::setPlaying(bool playing) {
    if (playing != playing_) {
        playing_ = playing;
        changes_.notify();
    }
}

void ShowControlsModel::setShuffleSupported(bool supported) {
    if (supported != shuffleSupported_) {
        shuffleSupported_ = supported;
        changes_.notify();
    }
}

QString ShowControlsModel::counterText() const {
    if (itemCount_ <= 0) {
        return QStringLiteral("0 / 0");
    }
    return QString::number(currentIndex_ + 1) + QStringLiteral(" / ") + QString::number(itemCount_);
}

QString ShowControlsModel::playTooltipKey() const {
    return playRunning() ? QStringLiteral("pause") : QStringLiteral("play");
}

QString ShowControlsModel::shuffleTooltipKey() const {
    return shuffleSupported_ ? QStringLiteral("shuffleLabel")
                             : QStringLiteral("shuffleUnsupported");
}

CountdownLogic::CountdownLogic(QObject* parent) : QObject(parent) {}

template <class T>
void CountdownLogic::update(T& field, T value) {
    if (field == value) {
        return;
    }
    field = value;
    ++generation_;
    emit inputsChanged();
    emit restarted();
}

void CountdownLogic::setRunning(bool running) {
    update(running_, running);
}

void CountdownLogic::setSlideIndex(int index) {
    update(slideIndex_, index);
}

void CountdownLogic::setIntervalSeconds(int seconds) {
    update(intervalSeconds_, seconds);
}

void CountdownLogic::setOrderRevision(int revision) {
    update(orderRevision_, revision);
}

TransitionTypes::TransitionTypes(QObject* parent) : QObject(parent) {}

QStringList TransitionTypes::names() const {
    QStringList names;
    for (SlideshowTransitionType type : kSlideshowTransitionTypes) {
        names.append(slideshowTransitionTypeName(type));
    }
    return names;
}

QString TransitionTypes::label(CatalogView* catalog, const QString& name) const {
    const QString key = transitionTypeLabelKey(name);
    if (!catalog || key.isEmpty()) {
        return QString();
    }
    return catalog->text(key);
}

QString transitionTypeLabelKey(const QString& name) {
    const std::optional<SlideshowTransitionType> type = slideshowTransitionTypeFromName(name);
    return type ? slideshowTransitionLabelKey(*type) : QString();
}

}  // namespace vf
