#include "app/session/session_peer.h"

#include "app/base/bounded_wait.h"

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

// The transport is held until the request has ended, also when the wait
// for it ran out before.
QCoro::Task<> awaitInto(std::shared_ptr<SessionTransport> /*transport*/,
                        QCoro::Task<PeerResponse> sending, std::shared_ptr<TimelyReply> outcome) {
    try {
        const PeerResponse response = co_await std::move(sending);
        outcome->response = response;
    } catch (const std::exception& e) {
        outcome->error = errorText(e);
    }
}

}  // namespace

QCoro::Task<TimelyReply> sendAnsweredWithin(Clock& clock, qint64 ms,
                                            std::shared_ptr<SessionTransport> transport,
                                            PeerRequest request) {
    // The request's own cancel handle: the caller's, and the deadline.
    auto cancel = std::make_shared<CancelToken>();
    if (const std::shared_ptr<CancelToken> outer = request.cancel) {
        if (outer->isCancelled()) {
            cancel->cancel();
        }
        QObject::connect(outer.get(), &CancelToken::cancelled, cancel.get(), &CancelToken::cancel);
    }
    request.cancel = cancel;
    auto outcome = std::make_shared<TimelyReply>();
    QCoro::Task<PeerResponse> sending = transport->send(std::move(request));
    QCoro::Task<> waiting = awaitInto(transport, std::move(sending), outcome);
    const BoundedWait ended = co_await awaitAtMost(clock, ms, std::move(waiting));
    if (ended == BoundedWait::timedOut) {
        cancel->cancel();
        TimelyReply silent;
        silent.error =
            QStringLiteral("no answer within ") + QString::number(ms) + QStringLiteral(" ms");
        co_return silent;
    }
    co_return *outcome;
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
