/*
 * Stamps show steps with a monotonic clock reading and logs them. The one-argument overload takes
 * the reading during the call, then delegates.
 */
#include "app/base/show_steps.h"

#include <QElapsedTimer>

#include "app/base/logging.h"

namespace vf {

qint64 showStepClockMs() {
    QElapsedTimer now;
    now.start();
    // A timer's own start time, just taken, is the present reading.
    return now.msecsSinceReference();
}

void logShowStep(const QString& step) {
    logShowStep(step, showStepClockMs());
}

void logShowStep(const QString& step, qint64 atMs) {
    loggers::gallerySession().fine(QStringLiteral("ROAD ") + step + QStringLiteral(" atMs=") +
                                   QString::number(atMs));
}

}  // namespace vf
