#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QUrl>
#include <QUrlQuery>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoroTask>

#include "app/base/json_readers.h"
#include "app/identity/security_context.h"
#include "app/net/http/http_types.h"

namespace vf {

class PeerCertificatePins;

// What went wrong with a peer request.
enum class PeerHttpErrorKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badStatus,
    connectionError,
    cancelled,
    other,
};
QString peerHttpErrorKindName(PeerHttpErrorKind kind);

// A peer's reply. The body is decoded into `json` when its content type is JSON.
struct PeerResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    std::optional<Json> json;
    QUrl url;
    // The fingerprint of the certificate the server presented on the
    // connection that brought this reply; empty when it presented none.
    QString peerFingerprint;
};

class PeerHttpError : public std::runtime_error {
  public:
    PeerHttpError(PeerHttpErrorKind kind, const QString& message, const QUrl& url,
                  std::optional<PeerResponse> response = std::nullopt);

    PeerHttpErrorKind kind() const { return kind_; }
    // The reply's status, for BadStatus.
    std::optional<int> status() const;
    const std::optional<PeerResponse>& response() const { return response_; }
    const QUrl& url() const { return url_; }
    // The kinds that mean the peer could not be reached at all.
    bool isUnreachable() const {
        return kind_ == PeerHttpErrorKind::connectionError ||
               kind_ == PeerHttpErrorKind::connectionTimeout;
    }

  private:
    PeerHttpErrorKind kind_;
    QUrl url_;
    std::optional<PeerResponse> response_;
};

// Cancels the requests it was given to.
class CancelToken : public QObject {
    Q_OBJECT
  public:
    void cancel() {
        if (!cancelled_) {
            cancelled_ = true;
            emit cancelled();
        }
    }
    bool isCancelled() const { return cancelled_; }

  signals:
    void cancelled();

  private:
    bool cancelled_ = false;
};

// How a reply's body is taken: decoded when its content type is JSON, or
// kept as bytes and never parsed, whatever it claims to be.
enum class PeerReplyBody { json, bytes };

// The most a JSON reply of a peer may hold. The largest legal one, a
// display state with a shuffle order of 10,000 items, is about 60 KB.
inline constexpr qint64 kPeerJsonReplyMaxBytes = 256 * 1024;

// The bounds a reply is read within. A reply that announces or brings more
// than maxBytes, or that has not ended when the deadline passes, is aborted
// at once and fails with a connection error, as an unreachable peer does.
struct PeerReplyLimits {
    PeerReplyBody body = PeerReplyBody::json;
    qint64 maxBytes = kPeerJsonReplyMaxBytes;
    // From the end of the request to the reply's last byte; none: the
    // client's reply deadline.
    std::optional<int> deadlineMs;

    // A reply kept as bytes, at most maxBytes of them.
    static PeerReplyLimits bytesUpTo(qint64 maxBytes);
};

// The JSON value of a reply body as a request with these limits decodes
// it: none when the request takes bytes, the content type is not JSON, the
// body is larger than the limit, or it is not JSON within the JSON limits
// of parseJson.
std::optional<Json> peerReplyJson(const QByteArray& contentType, const QByteArray& body,
                                  const PeerReplyLimits& limits);

struct PeerRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    std::optional<QByteArray> body;
    std::shared_ptr<CancelToken> cancel;
    PeerReplyLimits reply;

    static PeerRequest get(const QUrl& url);
    // The body as UTF-8 JSON text with content type application/json.
    static PeerRequest postJson(const QUrl& url, const Json& body);
    static PeerRequest post(const QUrl& url);
};

struct PeerClientOptions {
    int connectTimeoutMs = 2000;
    std::optional<int> sendTimeoutMs;     // none: the connect time-out
    std::optional<int> receiveTimeoutMs;  // none: no receive time-out
    int idleTimeoutMs = 15000;            // of pooled connections
    std::optional<int> replyDeadlineMs;   // none: no bound on the whole reply
};

// An HTTPS client for peers. Every new connection presents this device's
// certificate and accepts the server's certificate only when the pins do
// (no authority is trusted); every reply's certificate is checked again.
// The connect time-out runs from the start of a new connection to the end
// of its handshake, the send time-out until the request has been sent, and
// the receive time-out is the longest pause in the transfer; the reply
// deadline bounds the whole reply from the end of the request, and the
// request's limits its size (PeerReplyLimits). Replies are not compressed
// (nothing is inflated past the limit). At most 6
// connections per host (Qt's own limit for HTTP/1.1), no proxy, no HTTP/2,
// no redirects, no cookies. Replies with status 200..299 succeed; any other
// status fails with BadStatus, carrying the reply.
//
// Connections are pooled. When an expectation is set for an address whose
// pooled connection showed another certificate, the pool is dropped (new
// requests go through a fresh one; requests in flight finish on the old).
class PeerHttpClient : public QObject {
    Q_OBJECT
  public:
    // Without pins any certificate is accepted.
    PeerHttpClient(PeerClientOptions options, const StoredSecurityContext& identity,
                   std::shared_ptr<PeerCertificatePins> pins, QObject* parent = nullptr);
    ~PeerHttpClient() override;

    // Throws PeerHttpError.
    QCoro::Task<PeerResponse> send(PeerRequest request);
    QCoro::Task<PeerResponse> get(const QUrl& url, std::shared_ptr<CancelToken> cancel = {});
    QCoro::Task<PeerResponse> postJson(const QUrl& url, const Json& body,
                                       std::shared_ptr<CancelToken> cancel = {});

    // New requests use fresh connections from now on.
    void dropPooledConnections();

    const PeerClientOptions& options() const { return options_; }

  private:
    struct Pool;
    std::shared_ptr<Pool> newPool();
    void release(const std::shared_ptr<Pool>& pool);
    void onExpectationSet(const QString& pinKey, const QString& fingerprint);
    const QSslConfiguration& tlsConfiguration();

    PeerClientOptions options_;
    // The TLS context is made for the first request: making it loads the
    // TLS backend and parses the key and certificate, which a client made
    // at start-up does not need before it sends.
    StoredSecurityContext identity_;
    std::optional<QSslConfiguration> tls_;
    std::shared_ptr<PeerCertificatePins> pins_;
    std::shared_ptr<Pool> pool_;
    QList<std::shared_ptr<Pool>> retired_;
};

// createPeerHttpClient: a client with these time-outs. The send time-out
// defaults to the connect time-out, the idle time-out to 15 s; without a
// receive time-out none applies.
std::unique_ptr<PeerHttpClient> createPeerHttpClient(
    int connectTimeoutMs, const StoredSecurityContext& identity,
    std::shared_ptr<PeerCertificatePins> pins, std::optional<int> receiveTimeoutMs = std::nullopt,
    std::optional<int> sendTimeoutMs = std::nullopt,
    std::optional<int> idleTimeoutMs = std::nullopt);

// The TLS context of a client connection: this device's key and
// certificate, no trusted authorities.
QSslConfiguration peerClientTlsConfiguration(const StoredSecurityContext& identity);

// A URL with a query added.
QUrl urlWithQuery(const QString& url, const QUrlQuery& query);

}  // namespace vf
