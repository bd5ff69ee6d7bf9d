#include "app/net/peers/peer_http_clients.h"

#include "app/identity/security_identity.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/settings/security_context_notifier.h"

namespace vf {

PeerHttpClients::PeerHttpClients(const StoredSecurityContext& identity,
                                 std::shared_ptr<PeerCertificatePins> pins, QObject* parent)
    : QObject(parent),
      pins_(std::move(pins)),
      discovery_(std::make_unique<PeerHttpClient>(peer_timeouts::discovery, identity, pins_)),
      pairing_(std::make_unique<PeerHttpClient>(peer_timeouts::pairing, identity, pins_)),
      session_(std::make_unique<PeerHttpClient>(peer_timeouts::session, identity, pins_)) {}

const Provider<PeerHttpClients> peerHttpClientsProvider{
    "peerHttpClientsProvider", [](AppContainer& c) {
        return std::make_shared<PeerHttpClients>(c.read(securityContextProvider).state(),
                                                 c.readShared(peerCertificatePinsProvider));
    }};

}  // namespace vf
