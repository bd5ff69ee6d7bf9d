#include "app/core/app_services.h"

#include "app/core/app_container.h"
#include "app/core/logging.h"

namespace vf {

QCoro::Task<> startAppServices(AppContainer&) {
    loggers::init().fine(QStringLiteral("Starting application services"));
    co_return;
}

}  // namespace vf
