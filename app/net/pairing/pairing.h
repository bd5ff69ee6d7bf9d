#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include <QCoroTask>

#include "app/base/app_container.h"
#include "app/net/peers/view_context.h"
#include "app/net/peers/wire_records.h"

namespace vf {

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

// What the user is told about an outgoing pairing request.
enum class PairingNotice {
    requestSent,       // the request is on its way
    paired,            // the peer approved and is stored
    invalidResponse,   // the reply could not be used
    declined,          // the peer's user declined (403), or the peer refuses to
                       // ask again so soon after that (429)
    busy,              // the peer handles another request (409)
    failed,            // unreachable, though the peer still answers
    deviceOffline,     // unreachable and gone
    failedWithStatus,  // any other failure (its status, or -1)
};

class PairingNotifier : public QObject {
    Q_OBJECT
  public:
    struct Parts {
        ViewContext view;
        // Asks the user whether to send the request to the device: true to
        // send it.
        std::function<QCoro::Task<bool>(Device)> confirm;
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
    // For the user: `name` is the peer's, `status` the failed reply's.
    void notice(vf::PairingNotice notice, const QString& name, qint64 status);

  private:
    void setInFlight(bool on);
    QCoro::Task<> reportFailure(const Device& device, const QString& name,
                                std::exception_ptr error);

    Parts parts_;
    bool inFlight_ = false;
};

extern const Provider<PairingNotifier> pairingProvider;

}  // namespace vf
