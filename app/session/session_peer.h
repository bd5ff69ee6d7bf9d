#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <exception>
#include <memory>
#include <optional>

#include "app/base/app_container.h"
#include "app/base/clock.h"
#include "app/base/json_readers.h"
#include "app/net/http/http_types.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/peers/wire_records.h"

namespace vf {

class PeerCertificatePins;
class SessionToken;

// The prefix of every session path on a peer.
inline const QString kSessionApiPrefix = QStringLiteral("/tarnwell/lumora");

// "/gallery/session/<session id>" and then `tail`: a path of the show's
// routes on its peer, below kSessionApiPrefix.
QString sessionPath(const QString& sessionId, const QString& tail = {});
// What a failure in a show's work says, for a log line or the show's
// recorded error.
QString errorText(const std::exception& e);

// The peer's certificate is the one paired with it: its fingerprint is
// expected at its address for the next 120 s.
void trustSessionPeer(PeerCertificatePins& pins, const Device& device);
// "https://<ip>:<port>/tarnwell/lumora<path>", renewing the pin first, so
// every request of a show is held to the paired certificate.
QUrl sessionPeerUrl(PeerCertificatePins& pins, const Device& device, const QString& path,
                    const QUrlQuery& query = {});
// authorization: "Bearer <token>".
HttpHeaders sessionAuthHeader(const SessionToken& token);

// A request of a show with its bearer token; a body goes as UTF-8 JSON
// text with content type application/json.
PeerRequest sessionRequest(QByteArray method, const QUrl& url, const SessionToken& token,
                           const std::optional<Json>& body = std::nullopt);

// How the shows reach their peer: the session client of the peer clients
// in the application, a scripted peer in tests.
class SessionTransport {
  public:
    virtual ~SessionTransport() = default;
    // Throws PeerHttpError (a status outside 200..299 is one, with the reply).
    virtual QCoro::Task<PeerResponse> send(PeerRequest request) = 0;
};

extern const Provider<SessionTransport> sessionTransportProvider;

// The longest wait for a peer to take the end of a show (the DELETE that
// tells it): the end is best effort, and a quit never waits longer on a
// peer that does not answer.
inline constexpr qint64 kEndNoticeMs = 2000;

// What a request that had to be answered in time got: the reply, or what
// went wrong instead (its failure, or the time that ran out).
struct TimelyReply {
    std::optional<PeerResponse> response;
    QString error;  // for a log line; empty with a reply
};

// Sends the request and waits at most `ms` of the clock for its reply. A
// request that has not ended by then is cancelled and counts as failed, so
// a silent link is noticed within `ms` and not after the client's send or
// receive time-out. The request's own cancel handle still cancels it
// earlier. The clock must outlive the wait.
QCoro::Task<TimelyReply> sendAnsweredWithin(Clock& clock, qint64 ms,
                                            std::shared_ptr<SessionTransport> transport,
                                            PeerRequest request);

}  // namespace vf
