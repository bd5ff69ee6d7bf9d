#pragma once

#include <QCoroTask>
#include <QList>
#include <functional>

#include "app/library/gallery_item.h"

namespace vf {

class Clock;
class SessionLog;

// At most this many photos are checked at the same time.
inline constexpr int kAvailabilityWorkers = 12;
// Progress reaches the screen at most this often.
inline constexpr qint64 kAvailabilityProgressMs = 200;
// A progress line is logged every this many photos.
inline constexpr int kAvailabilityLogEvery = 500;

// What the availability check of a show asks about one photo.
struct ItemChecks {
    // Found in the photo library a short while ago: no need to ask again.
    std::function<bool(const GalleryItem&)> recentlyVerified;
    // Asks the photo library or the file system; a failure is unavailable.
    std::function<QCoro::Task<bool>(GalleryItem)> available;
};

using AvailabilityProgress = std::function<void(int done, int total)>;

// The photos that are still there, in the order given, checked by up to
// twelve workers. Progress is reported when all are done or at least
// 200 ms after the last report; the log gets a line at every 500 and at the
// end.
QCoro::Task<QList<GalleryItem>> checkItemsAvailability(ItemChecks checks, Clock& clock,
                                                       const SessionLog& log,
                                                       QList<GalleryItem> items,
                                                       AvailabilityProgress progress);

}  // namespace vf
