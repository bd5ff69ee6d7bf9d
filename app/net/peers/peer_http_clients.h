#pragma once

#include <QObject>
#include <memory>

#include "app/base/app_container.h"
#include "app/identity/security_context.h"
#include "app/net/peers/peer_http_client.h"

namespace vf {

// Time-outs of the three shared peer clients, in milliseconds: connect,
// send, receive, idle, and the deadline of a whole reply.
namespace peer_timeouts {
// Probes, hellos, heartbeat and the own-server check.
inline constexpr PeerClientOptions discovery{2000, 2000, 2000, 15000, 5000};
// The pair request: longer than the 300 s a peer waits for its user.
inline constexpr PeerClientOptions pairing{5000, 30000, 360000, 15000, 360000};
// Every request of a show session, photo downloads included.
inline constexpr PeerClientOptions session{5000, 30000, 120000, 30000, 120000};
}  // namespace peer_timeouts

// The three peer clients, each with its own connection pool, sharing the
// application's certificate pins.
class PeerHttpClients : public QObject {
    Q_OBJECT
  public:
    PeerHttpClients(const StoredSecurityContext& identity,
                    std::shared_ptr<PeerCertificatePins> pins, QObject* parent = nullptr);

    PeerHttpClient& discovery() { return *discovery_; }
    PeerHttpClient& pairing() { return *pairing_; }
    PeerHttpClient& session() { return *session_; }
    PeerCertificatePins& pins() { return *pins_; }

  private:
    std::shared_ptr<PeerCertificatePins> pins_;
    std::unique_ptr<PeerHttpClient> discovery_;
    std::unique_ptr<PeerHttpClient> pairing_;
    std::unique_ptr<PeerHttpClient> session_;
};

// Built from this device's identity, which does not change while the
// application runs.
extern const Provider<PeerHttpClients> peerHttpClientsProvider;

}  // namespace vf
