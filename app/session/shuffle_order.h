#pragma once

#include <QList>
#include <optional>

#include "app/session/display_state.h"
#include "app/session/gallery_commands.h"
#include "app/session/secure_random.h"

namespace vf {

// A random permutation of 0..n-1 (Fisher–Yates from the end with the
// secure source), rotated left until it differs from the last order made
// and from the identity. With n <= 2 and a last order the identity is
// allowed, so two items alternate. Fewer than 2 items give the identity.
QList<int> newShuffleOrder(int n, SecureRandom& random, const std::optional<QList<int>>& last);

// With enabled and n >= 2: a new order, shuffle on, position 0 (a random
// photo first), revision and orderRevision + 1. Otherwise the state as it
// is.
GalleryDisplayState applyInitialShuffle(const GalleryDisplayState& state, int n, bool enabled,
                                        const ShuffleOrderMaker& newOrder);

}  // namespace vf
