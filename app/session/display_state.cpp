#include "app/session/display_state.h"

#include <QStringList>
#include <algorithm>
#include <limits>

namespace vf {

namespace {
QString boolText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
}  // namespace

QString GalleryDisplayState::toString() const {
    QStringList order;
    for (const int i : shuffleOrder) {
        order.append(QString::number(i));
    }
    const QStringList fields{
        QStringLiteral("currentIndex: ") + QString::number(currentIndex),
        QStringLiteral("playing: ") + boolText(playing),
        QStringLiteral("intervalSeconds: ") + QString::number(intervalSeconds),
        QStringLiteral("loop: ") + boolText(loop),
        QStringLiteral("transitionType: ") + slideshowTransitionTypeToString(transitionType),
        QStringLiteral("fullscreen: ") + boolText(fullscreen),
        QStringLiteral("revision: ") + QString::number(revision),
        QStringLiteral("shuffle: ") + boolText(shuffle),
        QStringLiteral("shuffleOrder: [") + order.join(QStringLiteral(", ")) + QLatin1Char(']'),
        QStringLiteral("orderRevision: ") + QString::number(orderRevision),
    };
    return QStringLiteral("GalleryDisplayState(") + fields.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

GalleryDisplayState displayStateFromPresentation(const GalleryPresentation& presentation,
                                                 bool fullscreenPossible) {
    GalleryDisplayState state;
    state.currentIndex = 0;
    state.playing = presentation.autoplay;
    state.intervalSeconds = presentation.intervalSeconds;
    state.loop = presentation.loop;
    state.transitionType = presentation.transitionType;
    state.fullscreen = presentation.fullscreen && fullscreenPossible;
    return state;
}

int positionOfItem(const GalleryDisplayState& state, int itemIndex) {
    if (!state.shuffle) {
        return itemIndex;
    }
    return static_cast<int>(state.shuffleOrder.indexOf(itemIndex));
}

namespace {

bool orderFits(const QList<int>& order, int n) {
    return order.size() == n &&
           std::all_of(order.begin(), order.end(), [n](int i) { return i >= 0 && i < n; });
}

}  // namespace

std::optional<int> itemIndexAtPosition(const GalleryDisplayState& state, int position, int n) {
    if (position < 0 || position >= n) {
        return std::nullopt;
    }
    if (state.shuffle && orderFits(state.shuffleOrder, n)) {
        return state.shuffleOrder.at(position);
    }
    return position;
}

std::optional<ShownSlide> shownSlide(const GalleryDisplayState& state, qsizetype n) {
    if (n <= 0) {
        return std::nullopt;
    }
    const int count = static_cast<int>(std::min<qsizetype>(n, std::numeric_limits<int>::max()));
    const int position = std::clamp(state.currentIndex, 0, count - 1);
    return ShownSlide{position, *itemIndexAtPosition(state, position, count)};
}

}  // namespace vf
