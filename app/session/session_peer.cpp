#include "app/session/session_peer.h"

#include "app/net/peers/peer_certificate_pins.h"
#include "app/net/peers/peer_http_clients.h"
#include "app/session/session_records.h"

namespace vf {

QString sessionPath(const QString& sessionId, const QString& tail) {
    return QStringLiteral("/gallery/session/") + sessionId + tail;
}

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

void trustSessionPeer(PeerCertificatePins& pins, const Device& device) {
    pins.expectPeerFingerprint(device.fingerprint, device.ip, device.port);
}

QUrl sessionPeerUrl(PeerCertificatePins& pins, const Device& device, const QString& path,
                    const QUrlQuery& query) {
    trustSessionPeer(pins, device);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(device.ip);
    url.setPort(device.port);
    url.setPath(kSessionApiPrefix + path);
    if (!query.isEmpty()) {
        url.setQuery(query);
    }
    return url;
}

HttpHeaders sessionAuthHeader(const SessionToken& token) {
    HttpHeaders headers;
    headers.set("authorization", "Bearer " + token.reveal().toUtf8());
    return headers;
}

PeerRequest sessionRequest(QByteArray method, const QUrl& url, const SessionToken& token,
                           const std::optional<Json>& body) {
    PeerRequest request = body ? PeerRequest::postJson(url, *body) : PeerRequest::get(url);
    request.method = std::move(method);
    const HttpHeaders auth = sessionAuthHeader(token);
    for (const HttpHeaders::Field& field : auth.fields()) {
        request.headers.set(field.name, field.value);
    }
    return request;
}

namespace {

class PeerSessionTransport final : public SessionTransport {
  public:
    explicit PeerSessionTransport(std::shared_ptr<PeerHttpClients> clients)
        : clients_(std::move(clients)) {}
    QCoro::Task<PeerResponse> send(PeerRequest request) override {
        return clients_->session().send(std::move(request));
    }

  private:
    std::shared_ptr<PeerHttpClients> clients_;
};

}  // namespace

const Provider<SessionTransport> sessionTransportProvider{
    "sessionTransportProvider", [](AppContainer& c) {
        return std::make_shared<PeerSessionTransport>(c.readShared(peerHttpClientsProvider));
    }};

}  // namespace vf
