#pragma once

#include <QString>

namespace vf {

// One step on a show's way from the tap on a device to its first photo on
// the other screen, logged at FINE on GallerySession as
// "ROAD <step> atMs=<ms>". The time is the machine's monotonic clock, which
// every process on the machine shares, so the steps of a source and a
// display running side by side line up.
void logShowStep(const QString& step);
// The same for a step that happened at `atMs` of showStepClockMs(), taken
// where the step happened (another thread) and logged later.
void logShowStep(const QString& step, qint64 atMs);
qint64 showStepClockMs();

}  // namespace vf
