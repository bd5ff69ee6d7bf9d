#pragma once

#include <optional>

namespace vf {

// What a show tells the user while it starts; the screens give each its
// text and its snack bar.
enum class ShowNotice {
    addPhotosFirst,     // the selection is empty (with an "Add" action)
    tooManyPhotos,      // more photos than any display takes
    photosSkipped,      // some of the photos are gone (their number)
    noPhotosAvailable,  // all of the photos are gone
    notPaired,          // the display no longer knows this device (its name)
    displayBusy,        // the display runs another show (its name)
    noPermission,       // the display does not allow shows (its name)
    startFailed,        // the display did not take the show (its name)
    deviceOffline,      // the display is gone (its name)
};

// What the user is told about photos that are gone: nothing when all are
// there, the number skipped when some are, none available when all are.
std::optional<ShowNotice> availabilityNotice(int total, int available);

}  // namespace vf
