// The application library's entry point, called by the host program.

#include <QCoroTask>
#include <QQuickStyle>

#include "app/base/host_api.h"
#include "app/base/host_environment.h"
#include "app/startup/startup.h"

extern "C" __attribute__((visibility("default"))) bool vistafold_app_main(
    const vf::HostStartup* startup) {
    if (!startup || startup->apiVersion != vf::kHostApiVersion || !startup->engine ||
        !startup->window) {
        return false;
    }
    vf::HostEnvironment& env = vf::hostEnvironment();
    env.engine = startup->engine;
    env.window = startup->window;
    env.channel = startup->channel;
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The dense Material variant: the visual density -1 of the desktop.
    if (!qEnvironmentVariableIsSet("QT_QUICK_CONTROLS_MATERIAL_VARIANT")) {
        qputenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT", "Dense");
    }
    // Runs on the event loop; start-up failures end the process with 1.
    vf::appMain(startup->arguments);
    return true;
}
