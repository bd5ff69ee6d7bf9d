#include "app/net/peers/peer_http_client.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslKey>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "app/base/async_completion.h"
#include "app/base/name_table.h"
#include "app/identity/security_identity.h"
#include "app/net/peers/peer_certificate_pins.h"

namespace vf {

namespace {
constexpr NameTable<PeerHttpErrorKind, 7> kPeerHttpErrorKindNames{
    {{{PeerHttpErrorKind::connectionTimeout, "connectionTimeout"},
      {PeerHttpErrorKind::sendTimeout, "sendTimeout"},
      {PeerHttpErrorKind::receiveTimeout, "receiveTimeout"},
      {PeerHttpErrorKind::badStatus, "badStatus"},
      {PeerHttpErrorKind::connectionError, "connectionError"},
      {PeerHttpErrorKind::cancelled, "cancelled"},
      {PeerHttpErrorKind::other, "other"}}},
    PeerHttpErrorKind::other};
}  // namespace

QString peerHttpErrorKindName(PeerHttpErrorKind kind) {
    return kPeerHttpErrorKindNames.nameOf(kind);
}

PeerHttpError::PeerHttpError(PeerHttpErrorKind kind, const QString& message, const QUrl& url,
                             std::optional<PeerResponse> response)
    : std::runtime_error(message.toStdString()),
      kind_(kind),
      url_(url),
      response_(std::move(response)) {}

std::optional<int> PeerHttpError::status() const {
    if (kind_ == PeerHttpErrorKind::badStatus && response_) {
        return response_->status;
    }
    return std::nullopt;
}

PeerReplyLimits PeerReplyLimits::bytesUpTo(qint64 maxBytes) {
    PeerReplyLimits limits;
    limits.body = PeerReplyBody::bytes;
    limits.maxBytes = maxBytes;
    return limits;
}

PeerRequest PeerRequest::get(const QUrl& url) {
    PeerRequest r;
    r.url = url;
    return r;
}

PeerRequest PeerRequest::postJson(const QUrl& url, const Json& body) {
    PeerRequest r;
    r.method = "POST";
    r.url = url;
    r.headers.set("content-type", "application/json");
    r.body = jsonBytes(body);
    return r;
}

PeerRequest PeerRequest::post(const QUrl& url) {
    PeerRequest r;
    r.method = "POST";
    r.url = url;
    return r;
}

QUrl urlWithQuery(const QString& url, const QUrlQuery& query) {
    QUrl u(url);
    u.setQuery(query);
    return u;
}

QSslConfiguration peerClientTlsConfiguration(const StoredSecurityContext& identity) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // No authority vouches for a peer: every server certificate fails
    // verification and reaches the pin check, which alone decides.
    config.setCaCertificates({});
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!identity.certificate.isEmpty()) {
        config.setLocalCertificate(
            QSslCertificate(certificatePem(identity.certificate).toLatin1(), QSsl::Pem));
        config.setPrivateKey(QSslKey(rsaPrivateKeyPem(identity.privateKey).toLatin1(), QSsl::Rsa,
                                     QSsl::Pem, QSsl::PrivateKey));
    }
    // Every handshake shows its certificate: no resumed sessions.
    config.setSslOption(QSsl::SslOptionDisableSessionSharing, true);
    config.setSslOption(QSsl::SslOptionDisableSessionPersistence, true);
    return config;
}

struct PeerHttpClient::Pool {
    // A child of the application object too, deleted when its event loop
    // has ended: a client that is never destroyed (a request's coroutine
    // that the ended event loop never resumes holds it) still loses its
    // manager then, and the manager's network thread ends with it. Left running, that thread
    // does TLS work while the process exits, after OpenSSL's exit handler
    // freed its locks.
    QPointer<QNetworkAccessManager> manager;
    int inFlight = 0;
    bool retired = false;
    // Fingerprints that connections of this pool were made with, by pin key.
    QHash<QString, QString> handshakes;

    void releaseOne() {
        --inFlight;
        if (retired && inFlight <= 0 && manager) {
            manager->deleteLater();
            manager = nullptr;
        }
    }
};

namespace {

enum class Phase { waiting, connecting, sending, receiving };

// Follows one reply: the phase it is in, its time-outs, the pin checks, its
// size and deadline, and cancellation. Owned by the request's coroutine, so
// it outlives the reply.
class ReplyWatch : public QObject {
    Q_OBJECT
  public:
    using Verify = std::function<bool(const QSslCertificate&)>;

    ReplyWatch(QNetworkReply* reply, const PeerClientOptions& options, Verify verify,
               const std::shared_ptr<CancelToken>& cancel, const PeerReplyLimits& limits)
        : reply_(reply), options_(options), verify_(std::move(verify)), limits_(limits) {
        // Qt reads no further ahead than this; the byte that passes the
        // limit is enough to know the reply is too large.
        reply->setReadBufferSize(limits_.maxBytes + 1);
        watchSize();
        watchDeadline();
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            abortWith(phase_ == Phase::connecting ? PeerHttpErrorKind::connectionTimeout
                                                  : PeerHttpErrorKind::sendTimeout,
                      phase_ == Phase::connecting
                          ? QStringLiteral("Connection timed out")
                          : QStringLiteral("Sending the request timed out"));
        });
        // Until a new connection starts, the request waits for a pooled one.
        phase_ = Phase::waiting;
        timer_.start(sendTimeout());

        connect(reply, &QNetworkReply::socketStartedConnecting, this, [this] {
            phase_ = Phase::connecting;
            timer_.start(options_.connectTimeoutMs);
        });
        // A certificate the pins refuse is left unignored: Qt then fails the
        // handshake, and the reply, once by itself. Aborting here as well
        // would fail the reply a second time.
        connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>&) {
            if (checkPeer(AbortOnRefusal::no)) {
                reply_->ignoreSslErrors();
            }
        });
        connect(reply, &QNetworkReply::encrypted, this, [this] {
            // A new connection is ready; nothing has been sent on it yet.
            if (!checkPeer()) {
                return;
            }
            phase_ = Phase::sending;
            timer_.start(sendTimeout());
        });
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            phase_ = Phase::receiving;
            timer_.stop();
        });
        // Pooled connections skip the handshake: the reply's certificate is
        // checked again before its content is used.
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            checked_ = false;
            if (checkPeer()) {
                checkAnnouncedSize();
            }
        });
        connect(reply, &QNetworkReply::finished, this, [this] { markDone(); });
        connect(reply, &QObject::destroyed, this, [this] {
            reply_ = nullptr;
            if (!abortKind_) {
                abortKind_ = PeerHttpErrorKind::cancelled;
                abortMessage_ = QStringLiteral("The client was closed");
            }
            QMetaObject::invokeMethod(
                this, [this] { markDone(); }, Qt::QueuedConnection);
        });
        if (cancel) {
            connect(cancel.get(), &CancelToken::cancelled, this, [this] {
                abortWith(PeerHttpErrorKind::cancelled, QStringLiteral("Request cancelled"));
            });
        }
    }

    bool isDone() const { return done_->isDone(); }
    // Waits until the reply has ended, been aborted or gone.
    QCoro::Task<> ended() {
        return done_->waitIgnoringFailure(AsyncCompletion::Resume::FromEventLoop);
    }
    QNetworkReply* reply() const { return reply_; }
    Phase phase() const { return phase_; }
    const std::optional<PeerHttpErrorKind>& abortKind() const { return abortKind_; }
    const QString& abortMessage() const { return abortMessage_; }

  private:
    int sendTimeout() const { return options_.sendTimeoutMs.value_or(options_.connectTimeoutMs); }

    void watchSize() {
        connect(reply_, &QNetworkReply::readyRead, this, [this] {
            if (reply_ && reply_->bytesAvailable() > limits_.maxBytes) {
                abortTooLarge();
            }
        });
        connect(reply_, &QNetworkReply::downloadProgress, this,
                [this](qint64 received, qint64 total) {
                    if (received > limits_.maxBytes || total > limits_.maxBytes) {
                        abortTooLarge();
                    }
                });
    }

    // The deadline runs from the end of the request: until then the
    // connect and send time-outs hold.
    void watchDeadline() {
        const std::optional<int> deadline =
            limits_.deadlineMs ? limits_.deadlineMs : options_.replyDeadlineMs;
        if (!deadline) {
            return;
        }
        deadline_.setSingleShot(true);
        deadline_.setInterval(*deadline);
        connect(&deadline_, &QTimer::timeout, this, [this] {
            abortWith(PeerHttpErrorKind::connectionError,
                      QStringLiteral("The reply did not end within ") +
                          QString::number(deadline_.interval()) + QStringLiteral(" ms"));
        });
        connect(reply_, &QNetworkReply::requestSent, &deadline_, qOverload<>(&QTimer::start));
    }

    void checkAnnouncedSize() {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits_.maxBytes) {
            abortTooLarge();
        }
    }

    void abortTooLarge() {
        abortWith(PeerHttpErrorKind::connectionError, QStringLiteral("The reply is larger than ") +
                                                          QString::number(limits_.maxBytes) +
                                                          QStringLiteral(" bytes"));
    }

    enum class AbortOnRefusal { no, yes };

    // True when the reply's certificate passes the pins. A refused one ends
    // the request with a connection error; the reply is aborted unless Qt
    // fails it by itself (`AbortOnRefusal::no`).
    bool checkPeer(AbortOnRefusal abort = AbortOnRefusal::yes) {
        if (!reply_ || abortKind_) {
            return false;
        }
        if (checked_) {
            return true;
        }
        const QSslCertificate certificate = reply_->sslConfiguration().peerCertificate();
        if (!verify_(certificate)) {
            const QString message =
                QStringLiteral("The server's certificate is not the one expected");
            if (abort == AbortOnRefusal::yes) {
                abortWith(PeerHttpErrorKind::connectionError, message);
            } else {
                recordFailure(PeerHttpErrorKind::connectionError, message);
            }
            return false;
        }
        checked_ = true;
        return true;
    }

    // The failure the request ends with; the first one counts.
    bool recordFailure(PeerHttpErrorKind kind, const QString& message) {
        if (abortKind_ || done_->isDone() || !reply_) {
            return false;
        }
        abortKind_ = kind;
        abortMessage_ = message;
        timer_.stop();
        deadline_.stop();
        return true;
    }

    // A reply whose error is set already (a refused connection, say) ends
    // by itself, its finish queued behind the error: aborting it meanwhile
    // would fail it a second time, which Qt reports as an internal problem.
    void abortWith(PeerHttpErrorKind kind, const QString& message) {
        if (recordFailure(kind, message) && reply_->error() == QNetworkReply::NoError) {
            reply_->abort();
        }
    }

    void markDone() {
        if (done_->isDone()) {
            return;
        }
        timer_.stop();
        deadline_.stop();
        done_->finish();
    }

    QNetworkReply* reply_;
    PeerClientOptions options_;
    Verify verify_;
    PeerReplyLimits limits_;
    QTimer timer_;
    QTimer deadline_;
    Phase phase_ = Phase::waiting;
    bool checked_ = false;
    std::shared_ptr<AsyncCompletion> done_ = AsyncCompletion::create();
    std::optional<PeerHttpErrorKind> abortKind_;
    QString abortMessage_;
};

// Releases the request's hold on its pool however the request ends.
struct PoolHold {
    std::function<void()> release;
    ~PoolHold() { release(); }
};

bool isJsonContentType(const QByteArray& contentType) {
    return contentType.toLower().contains("json");
}

PeerHttpErrorKind timeoutKindOf(Phase phase) {
    switch (phase) {
        case Phase::connecting:
            return PeerHttpErrorKind::connectionTimeout;
        case Phase::waiting:
        case Phase::sending:
            return PeerHttpErrorKind::sendTimeout;
        case Phase::receiving:
            return PeerHttpErrorKind::receiveTimeout;
    }
    return PeerHttpErrorKind::other;
}

QByteArray contentTypeOf(const PeerResponse& response) {
    return response.headers.value("content-type").value_or(QByteArray());
}

// A JSON reply of a request that expects one.
bool isJsonReply(const QByteArray& contentType, const PeerReplyLimits& limits) {
    return limits.body == PeerReplyBody::json && isJsonContentType(contentType);
}

PeerResponse responseOf(QNetworkReply* reply, const QUrl& url, const PeerReplyLimits& limits) {
    PeerResponse r;
    r.url = url;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& pair : reply->rawHeaderPairs()) {
        r.headers.add(pair.first, pair.second);
    }
    // Read as much as came (checked against the limit before): a read of
    // the limit would keep the limit's capacity with every body.
    r.body = reply->read(std::min(reply->bytesAvailable(), limits.maxBytes));
    r.json = peerReplyJson(contentTypeOf(r), r.body, limits);
    const QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
    if (!certificate.isNull()) {
        r.peerFingerprint = fingerprintOfCertificate(certificate);
    }
    return r;
}

}  // namespace

std::optional<Json> peerReplyJson(const QByteArray& contentType, const QByteArray& body,
                                  const PeerReplyLimits& limits) {
    if (!isJsonReply(contentType, limits) || body.size() > limits.maxBytes) {
        return std::nullopt;
    }
    return parseJson(body);
}

PeerHttpClient::PeerHttpClient(PeerClientOptions options, const StoredSecurityContext& identity,
                               std::shared_ptr<PeerCertificatePins> pins, QObject* parent)
    : QObject(parent),
      options_(options),
      identity_(identity),
      pins_(std::move(pins)),
      pool_(newPool()) {
    if (pins_) {
        connect(pins_.get(), &PeerCertificatePins::expectationSet, this,
                &PeerHttpClient::onExpectationSet);
    }
}

PeerHttpClient::~PeerHttpClient() {
    auto destroy = [](const std::shared_ptr<Pool>& pool) {
        pool->retired = true;
        delete pool->manager;
    };
    destroy(pool_);
    for (const auto& pool : retired_) {
        destroy(pool);
    }
}

const QSslConfiguration& PeerHttpClient::tlsConfiguration() {
    if (!tls_) {
        tls_ = peerClientTlsConfiguration(identity_);
    }
    return *tls_;
}

std::shared_ptr<PeerHttpClient::Pool> PeerHttpClient::newPool() {
    auto pool = std::make_shared<Pool>();
    QCoreApplication* application = QCoreApplication::instance();
    const bool sameThread = application && application->thread() == QThread::currentThread();
    pool->manager = new QNetworkAccessManager(sameThread ? application : nullptr);
    if (sameThread) {
        // Gone when the event loop has ended, while the application object
        // still exists: its network thread, joined here, closes the
        // connections it keeps open through Qt's TLS backend, which that
        // thread otherwise reaches with the application half destroyed.
        QNetworkAccessManager* manager = pool->manager;
        QObject::connect(application, &QCoreApplication::aboutToQuit, manager,
                         [manager] { delete manager; });
    }
    pool->manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    pool->manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    pool->manager->setCookieJar(nullptr);
    return pool;
}

void PeerHttpClient::dropPooledConnections() {
    pool_->retired = true;
    if (pool_->inFlight <= 0 && pool_->manager) {
        pool_->manager->deleteLater();
        pool_->manager = nullptr;
    }
    retired_.removeIf([](const std::shared_ptr<Pool>& p) { return p->manager.isNull(); });
    if (pool_->manager) {
        retired_.append(pool_);
    }
    pool_ = newPool();
}

void PeerHttpClient::onExpectationSet(const QString& pinKey, const QString& fingerprint) {
    const auto it = pool_->handshakes.constFind(pinKey);
    if (it != pool_->handshakes.constEnd() && *it != fingerprint) {
        dropPooledConnections();
    }
}

QCoro::Task<PeerResponse> PeerHttpClient::get(const QUrl& url,
                                              std::shared_ptr<CancelToken> cancel) {
    PeerRequest request = PeerRequest::get(url);
    request.cancel = std::move(cancel);
    return send(std::move(request));
}

QCoro::Task<PeerResponse> PeerHttpClient::postJson(const QUrl& url, const Json& body,
                                                   std::shared_ptr<CancelToken> cancel) {
    PeerRequest request = PeerRequest::postJson(url, body);
    request.cancel = std::move(cancel);
    return send(std::move(request));
}

QCoro::Task<PeerResponse> PeerHttpClient::send(PeerRequest request) {
    const QUrl url = request.url;
    if (request.cancel && request.cancel->isCancelled()) {
        throw PeerHttpError(PeerHttpErrorKind::cancelled, QStringLiteral("Request cancelled"), url);
    }
    const std::shared_ptr<Pool> pool = pool_;
    ++pool->inFlight;
    PoolHold hold{[pool] { pool->releaseOne(); }};

    QNetworkRequest nreq(url);
    nreq.setSslConfiguration(tlsConfiguration());
    nreq.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    nreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    nreq.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    nreq.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    nreq.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    nreq.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    nreq.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute,
                      std::max(1, (options_.idleTimeoutMs + 999) / 1000));
    if (options_.receiveTimeoutMs) {
        nreq.setTransferTimeout(*options_.receiveTimeoutMs);
    }
    // Qt inflates a compressed reply only when it asked for one itself.
    nreq.setRawHeader("accept-encoding", "identity");
    for (const HttpHeaders::Field& f : request.headers.fields()) {
        nreq.setRawHeader(f.name, f.value);
    }

    const QString host = url.host();
    const int port = url.port(443);
    const std::shared_ptr<PeerCertificatePins> pins = pins_;
    auto verify = [pool, pins, host, port](const QSslCertificate& certificate) {
        if (certificate.isNull()) {
            return false;
        }
        pool->handshakes.insert(peerPinKey(host, port), fingerprintOfCertificate(certificate));
        return !pins || pins->verifyPeerCertificate(certificate, host, port);
    };

    if (!pool->manager) {
        // It went with the application object: the program is ending.
        throw PeerHttpError(PeerHttpErrorKind::other, QStringLiteral("The application has ended"),
                            url);
    }
    QNetworkReply* reply = nullptr;
    if (request.body) {
        reply = pool->manager->sendCustomRequest(nreq, request.method, *request.body);
    } else if (request.method == "HEAD") {
        // Qt knows only its own HEAD to have no body.
        reply = pool->manager->head(nreq);
    } else {
        reply = pool->manager->sendCustomRequest(nreq, request.method);
    }
    const PeerReplyLimits limits = request.reply;
    auto watch = std::make_unique<ReplyWatch>(reply, options_, verify, request.cancel, limits);
    // Qt starts a request with a body from a call queued on this thread, so
    // it would leave only after whatever the event loop does first (a whole
    // frame drawn, say). Delivered now, the request is handed to Qt's network
    // thread at once; the watch already follows the reply.
    QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    co_await watch->ended();

    // From here on `this` may be gone: only locals are used. The reply is
    // gone too when the client was destroyed meanwhile.
    reply = watch->reply();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) {
        if (r) {
            r->deleteLater();
        }
    });
    if (watch->abortKind() || !reply) {
        throw PeerHttpError(watch->abortKind().value_or(PeerHttpErrorKind::cancelled),
                            watch->abortMessage(), url);
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        // Qt's transfer time-out: no data moved for the receive time-out.
        const PeerHttpErrorKind kind = timeoutKindOf(watch->phase());
        throw PeerHttpError(kind,
                            QStringLiteral("Request timed out (") + peerHttpErrorKindName(kind) +
                                QStringLiteral(")"),
                            url);
    }
    // Network-layer errors (below the proxy range) mean the exchange broke
    // off; any other error comes with the status Qt made it of.
    const bool networkError =
        error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
    if (networkError) {
        throw PeerHttpError(PeerHttpErrorKind::connectionError, reply->errorString(), url);
    }
    if (error != QNetworkReply::NoError && !statusAttribute.isValid()) {
        throw PeerHttpError(PeerHttpErrorKind::other, reply->errorString(), url);
    }
    if (reply->bytesAvailable() > limits.maxBytes) {
        // The reply ended before its last bytes were seen arriving.
        throw PeerHttpError(PeerHttpErrorKind::connectionError,
                            QStringLiteral("The reply is larger than ") +
                                QString::number(limits.maxBytes) + QStringLiteral(" bytes"),
                            url);
    }
    PeerResponse response = responseOf(reply, url, limits);
    if (response.status < 200 || response.status > 299) {
        // The text first: the reply is moved into the error, and the order
        // in which arguments are evaluated is not fixed.
        const QString unexpected =
            QStringLiteral("Unexpected status ") + QString::number(response.status);
        throw PeerHttpError(PeerHttpErrorKind::badStatus, unexpected, url, std::move(response));
    }
    if (isJsonReply(contentTypeOf(response), limits) && !response.json &&
        !response.body.isEmpty()) {
        throw PeerHttpError(PeerHttpErrorKind::other, QStringLiteral("The reply is not valid JSON"),
                            url, std::move(response));
    }
    co_return response;
}

std::unique_ptr<PeerHttpClient> createPeerHttpClient(int connectTimeoutMs,
                                                     const StoredSecurityContext& identity,
                                                     std::shared_ptr<PeerCertificatePins> pins,
                                                     std::optional<int> receiveTimeoutMs,
                                                     std::optional<int> sendTimeoutMs,
                                                     std::optional<int> idleTimeoutMs) {
    PeerClientOptions options;
    options.connectTimeoutMs = connectTimeoutMs;
    options.sendTimeoutMs = sendTimeoutMs.value_or(connectTimeoutMs);
    options.receiveTimeoutMs = receiveTimeoutMs;
    options.idleTimeoutMs = idleTimeoutMs.value_or(15000);
    return std::make_unique<PeerHttpClient>(options, identity, std::move(pins));
}

}  // namespace vf

#include "peer_http_client.moc"
