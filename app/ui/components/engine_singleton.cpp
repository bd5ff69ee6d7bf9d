#include "app/ui/components/engine_singleton.h"

#include "app/base/logging.h"

namespace vf {

void reportMissingModel(const char* className) {
    loggers::screens().warning(
        QStringLiteral("No %1 was installed for the QML engine: its screen shows nothing")
            .arg(QString::fromLatin1(className)));
}

}  // namespace vf
