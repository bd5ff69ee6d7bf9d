#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/base/app_container.h"
#include "app/base/clock.h"
#include "app/base/device_info.h"
#include "app/net/peers/wire_records.h"

namespace vf {

class FavoriteDevicesNotifier;
class NetworkLogNotifier;
class PeerCertificatePins;
class PeerHttpClient;
class SettingsNotifier;
struct PeerResponse;
struct ServerState;

// The description an info or hello reply carries: none unless its body is a
// JSON object that reads as a RegisterDto.
std::optional<RegisterDto> describedDevice(const PeerResponse& response);

// The context of every outgoing probe: this device's description and the
// discovery client. A failed probe or hello answers none, never throws.
// Each exchange ends at its own deadline, however slowly the peer keeps
// answering meanwhile: a probe's slot is never held longer than that.
class PeerProbeClient {
  public:
    // From the start of the request to the end of the reply. A peer on the
    // LAN answers within a fraction of a second; this leaves room for the
    // client's connect and send time-outs (2 s each).
    static constexpr qint64 kExchangeDeadlineMs = 5000;

    struct Parts {
        std::shared_ptr<SettingsNotifier> settings;
        std::shared_ptr<FavoriteDevicesNotifier> paired;
        std::shared_ptr<PeerCertificatePins> pins;
        std::shared_ptr<NetworkLogNotifier> networkLog;
        // The running server's state; null when none runs. Probing never
        // makes the server.
        std::function<const ServerState*()> runningServer;
    };

    PeerProbeClient(Parts parts, PeerHttpClient& httpClient, DeviceInfo deviceInfo,
                    QString certificateHash, std::shared_ptr<Clock> clock = systemClock());
    ~PeerProbeClient();
    PeerProbeClient(const PeerProbeClient&) = delete;
    PeerProbeClient& operator=(const PeerProbeClient&) = delete;

    FavoriteDevicesNotifier& pairedDevices() const { return *parts_.paired; }
    PeerHttpClient& httpClient() const { return httpClient_; }
    const DeviceInfo& deviceInfo() const { return deviceInfo_; }
    const QString& certificateHash() const { return certificateHash_; }

    // This device's description for hellos: the running server's alias and
    // port, else the settings'.
    RegisterDto ownRegisterDto() const;

    // GET the peer's info route (with `announce` and this server's port when
    // asked); the device it describes, or none.
    QCoro::Task<std::optional<Device>> fetchPeerInfo(bool announce, QString ip, int port,
                                                     std::optional<QString> expectedFingerprint);
    // POST this device's description to the peer's hello route.
    QCoro::Task<std::optional<Device>> sendHello(std::optional<QString> expectedFingerprint,
                                                 QString ip, int port);

  private:
    // The running server's state, or null.
    const ServerState* runningServer() const;
    // Steps shared by both requests once a reply decoded: the expected
    // fingerprint and that of the certificate the reply came with
    // (`observed`) must match the described one.
    std::optional<Device> acceptReply(const RegisterDto& reply, const QString& observed,
                                      const QString& ip, int port,
                                      const std::optional<QString>& expected) const;
    void log(const QString& text) const;

    Parts parts_;
    PeerHttpClient& httpClient_;
    DeviceInfo deviceInfo_;
    QString certificateHash_;
    std::shared_ptr<Clock> clock_;
    // Cleared when the client goes: a request that ends later touches
    // nothing of it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Built from the discovery client, the identity and the device information,
// none of which changes while the application runs.
extern const Provider<PeerProbeClient> peerProbeClientProvider;

}  // namespace vf
