#include "app/base/show_steps.h"

#include <QElapsedTimer>

#include "app/base/logging.h"

namespace vf {

void logShowStep(const QString& step) {
    QElapsedTimer now;
    now.start();
    loggers::gallerySession().fine(QStringLiteral("ROAD ") + step + QStringLiteral(" atMs=") +
                                   QString::number(now.msecsSinceReference()));
}

}  // namespace vf
