#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "app/base/app_container.h"
#include "app/net/peers/wire_records.h"

namespace vf {

class ServerNotifier;
struct DeviceInfo;

// The machine's local addresses as this device's description needs them.
// The default source has none.
class LocalAddressesSource : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    // The first local address, or an empty text when there is none.
    virtual QString firstAddress() const { return {}; }

  signals:
    void changed();
};

extern const Provider<LocalAddressesSource> localAddressesSourceProvider;

// This device described as a peer would be: the first local address (or
// "-"), the running server's port (or -1) and alias (or "-"), the identity's
// fingerprint, the device model and type. Rebuilt when the addresses or the
// running server change; a settings change alone changes nothing.
class ThisDeviceNotifier : public QObject {
    Q_OBJECT
  public:
    ThisDeviceNotifier(QString fingerprint, std::shared_ptr<LocalAddressesSource> addresses,
                       std::shared_ptr<ServerNotifier> server,
                       std::shared_ptr<DeviceInfo> deviceInfo, QObject* parent = nullptr);

    const Device& state() const { return state_; }

  signals:
    void changed();

  private:
    void rebuild();

    std::shared_ptr<LocalAddressesSource> addresses_;
    std::shared_ptr<ServerNotifier> server_;
    std::shared_ptr<DeviceInfo> deviceInfo_;
    Device state_;
};

extern const Provider<ThisDeviceNotifier> thisDeviceProvider;

}  // namespace vf
