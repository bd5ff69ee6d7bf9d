#include "app/ui/remote/remote_control_services.h"

#include "app/ui/components/engine_singleton.h"

namespace vf {

RemoteControlServices::RemoteControlServices(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {}

RemoteControlServices::~RemoteControlServices() = default;

RemoteControlServices* RemoteControlServices::of(QObject* object) {
    return engineSingletonOf<RemoteControlServices>(object);
}

}  // namespace vf
