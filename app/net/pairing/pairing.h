#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include <QCoroTask>

#include "app/core/base/app_container.h"
#include "app/net/peers/wire_records.h"

namespace vf {

class AppScreens;
class FavoriteDevicesNotifier;
class NearbyDevicesNotifier;
class PeerCertificatePins;
class PeerHttpClients;
class ThisDeviceNotifier;
struct DeviceInfo;

// The pairing reply could not be used (empty, unreadable, another device).
class PairingResponseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The confirmation dialog of an outgoing pairing.
struct PairingConfirmDialog {
    QString title;
    QString text;
    QString button;
};
PairingConfirmDialog pairingConfirmDialog(const Device& device);

// Sends pairing requests to peers, one at a time, and reports each outcome
// through the pairing screens (AppScreens).
class PairingNotifier : public QObject {
    Q_OBJECT
  public:
    struct Parts {
        std::shared_ptr<AppScreens> screens;
        std::shared_ptr<FavoriteDevicesNotifier> paired;
        std::shared_ptr<ThisDeviceNotifier> thisDevice;
        std::shared_ptr<DeviceInfo> deviceInfo;
        std::shared_ptr<PeerCertificatePins> pins;
        std::shared_ptr<PeerHttpClients> clients;
        std::shared_ptr<NearbyDevicesNotifier> registry;
    };

    explicit PairingNotifier(Parts parts, QObject* parent = nullptr);

    // Yes while a request is in flight.
    bool state() const { return inFlight_; }

    // Asks the device to pair; completes when the request has ended. The
    // request's own failures are reported, not thrown.
    QCoro::Task<> requestPairing(Device device, bool confirm = true);

  signals:
    void changed();

  private:
    void setInFlight(bool on);
    QCoro::Task<> reportFailure(const Device& device, const QString& name,
                                std::exception_ptr error);

    Parts parts_;
    bool inFlight_ = false;
};

extern const Provider<PairingNotifier> pairingProvider;

}  // namespace vf
