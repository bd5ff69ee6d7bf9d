#include "app/session/shuffle_order.h"

#include <algorithm>
#include <numeric>

namespace vf {

QList<int> newShuffleOrder(int n, SecureRandom& random, const std::optional<QList<int>>& last) {
    QList<int> identity(std::max(n, 0));
    std::iota(identity.begin(), identity.end(), 0);
    if (n < 2) {
        return identity;
    }
    QList<int> candidate = identity;
    for (int j = n; j >= 2; --j) {
        const auto r = static_cast<qsizetype>(random.uniformBelow(quint32(j)));
        std::swap(candidate[j - 1], candidate[r]);
    }
    const auto mustRedraw = [&](const QList<int>& order) {
        if (last && order == *last) {
            return true;
        }
        return order == identity && !(n <= 2 && last);
    };
    // The n rotations of a permutation are all different and at most two
    // of them are refused, so this ends within three steps.
    for (int i = 0; i < n && mustRedraw(candidate); ++i) {
        std::rotate(candidate.begin(), candidate.begin() + 1, candidate.end());
    }
    return candidate;
}

GalleryDisplayState applyInitialShuffle(const GalleryDisplayState& state, int n, bool enabled,
                                        const ShuffleOrderMaker& newOrder) {
    if (!enabled || n < 2) {
        return state;
    }
    GalleryDisplayState next = state;
    next.shuffleOrder = newOrder(n);
    next.shuffle = true;
    next.currentIndex = 0;
    next.revision = state.revision + 1;
    next.orderRevision = state.orderRevision + 1;
    return next;
}

}  // namespace vf
