#pragma once

#include <QString>

namespace vf {

// One step on a show's way from the tap on a device to its first photo on
// the other screen, logged at FINE on GallerySession as
// "ROAD <step> atMs=<ms>". The time is the machine's monotonic clock, which
// every process on the machine shares, so the steps of a source and a
// display running side by side line up.
void logShowStep(const QString& step);

}  // namespace vf
