#include "app/net/http/http_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <tuple>

#include <QSslKey>
#include <QTimer>

#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/base/open_file_limit.h"
#include "app/identity/security_identity.h"
#include "app/net/http/http_reply.h"

namespace vf {

namespace {

QString describe(const HttpRequest& request) {
    // Method and path are the client's, the path percent-decoded.
    return sanitizeLogText(QString::fromLatin1(request.method)) + QLatin1Char(' ') +
           sanitizeLogText(request.path) + QStringLiteral(" from ") + request.remoteAddress;
}

constexpr qint64 kWarningSpacingMs = 60000;

// The accept() errors that concern one waiting connection only (it was
// reset, or its network went away): the next one is taken at once.
bool concernsOneConnection(int error) {
    switch (error) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
            return true;
        default:
            return false;
    }
}

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// An address's count of handshakes started lately halves in this time.
constexpr double kHandshakeHalfLifeMs = 1400;
// How often waiting handshakes are looked at again while none may start.
constexpr qint64 kHandshakeTickMs = 10;
// Addresses whose handshakes are remembered before the quiet ones are
// forgotten.
constexpr qsizetype kRememberedAddresses = 4096;
// What a socket buffers before its handshake, as after it.
constexpr qint64 kReadBufferBytes = 64 * 1024;

// A connection younger than this is not yet judged by its progress.
constexpr qint64 kYoungConnectionMs = 2000;

// The order in which connections are closed for new clients: the lowest
// first.
auto evictionRank(const HttpConnection& c, qint64 nowMs) {
    const qint64 age = nowMs - c.openedAtMs();
    const double bytesPerSecond = static_cast<double>(c.bytesMoved()) * 1000.0 /
                                  static_cast<double>(std::max<qint64>(age, 1000));
    return std::tuple(c.trustedClient(), c.awaitsHandler(), age < kYoungConnectionMs,
                      bytesPerSecond, c.openedAtMs());
}

// Runs one request's handler and writes its reply, unless the connection
// has gone meanwhile.
QCoro::Task<> serveRequest(QPointer<HttpConnection> connection,
                           std::shared_ptr<HttpRequest> request,
                           std::optional<Router::Match> match) {
    HttpResponse response;
    if (!match) {
        response = textResponse(404, QStringLiteral("Route not found"));
    } else {
        request->params = match->params;
        const HttpHandler handler = match->handler;
        std::optional<QString> failure;
        try {
            response = co_await handler(*request);
        } catch (const RequestBodyError& e) {
            // A malformed body or one that missed its deadline is the
            // client's fault, not the handler's: no WARNING. A client that
            // went away or stalled is reported as any failure.
            if (request->body && request->body->timedOut) {
                loggers::server().fine(QStringLiteral("Request body timed out: ") +
                                       describe(*request));
                response = textResponse(408, QStringLiteral("Request Timeout"));
            } else if (dynamic_cast<const RequestBodyMalformed*>(&e) ||
                       (request->body && request->body->malformed)) {
                loggers::server().fine(QStringLiteral("Malformed request body: ") +
                                       describe(*request) + QStringLiteral(": ") +
                                       QString::fromUtf8(e.what()));
                response = textResponse(400, QStringLiteral("Request body malformed"));
            } else {
                failure = QString::fromUtf8(e.what());
            }
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        if (failure) {
            loggers::server().warning(
                QStringLiteral("Request handler failed: ") + describe(*request), *failure);
            response = textResponse(500, QStringLiteral("Internal Server Error"));
        }
    }
    if (!connection || connection->isClosed()) {
        loggers::server().fine(QStringLiteral("Dropped the reply to a client that has gone: ") +
                               describe(*request));
        co_return;
    }
    loggers::server().fine(describe(*request) + QStringLiteral(" -> ") +
                           QString::number(response.status));
    connection->respond(response);
}

}  // namespace

QSslConfiguration serverTlsConfiguration(const StoredSecurityContext& identity) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates({});
    config.setPrivateKey(QSslKey(rsaPrivateKeyPem(identity.privateKey).toLatin1(), QSsl::Rsa,
                                 QSsl::Pem, QSsl::PrivateKey));
    config.setLocalCertificate(
        QSslCertificate(certificatePem(identity.certificate).toLatin1(), QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::QueryPeer);
    return config;
}

int connectionCapFor(qint64 openFiles) {
    const qint64 reserve = std::max<qint64>(256, openFiles / 4);
    return static_cast<int>(std::clamp<qint64>(openFiles - reserve, 64, 1024));
}

bool HttpServer::SpacedWarning::due(qint64 nowMs) {
    if (lastAtMs && nowMs - *lastAtMs < kWarningSpacingMs) {
        return false;
    }
    lastAtMs = nowMs;
    return true;
}

HttpServer::HttpServer(Router router, const StoredSecurityContext& identity, Options options,
                       QObject* parent)
    : QObject(parent),
      listener_(std::make_unique<QTcpServer>()),
      tls_(serverTlsConfiguration(identity)),
      router_(std::move(router)),
      options_(std::move(options)),
      clock_(options_.clock ? options_.clock : systemClock()),
      maxConnections_(options_.maxConnections > 0 ? options_.maxConnections
                                                  : connectionCapFor(openFileLimit())),
      handshakeTokens_(std::max(1.0, std::max(1, options_.maxHandshakesPerSecond) / 4.0)),
      handshakeTokensAtMs_(clock_->monotonicMs()) {}

HttpServer::~HttpServer() {
    close();
}

void HttpServer::listen(const QHostAddress& address, quint16 port) {
    if (!listener_->listen(address, port)) {
        throw HttpServerError((QStringLiteral("Could not listen on port ") + QString::number(port) +
                               QStringLiteral(": ") + listener_->errorString())
                                  .toStdString());
    }
    // QTcpServer only binds and listens. Its own accepting is never resumed:
    // its socket engine keeps the first error it recorded (the "try again"
    // that ends every accept loop) and so would never see a later lack of
    // descriptors, retrying at once forever. This notifier accepts instead.
    listener_->pauseAccepting();
    acceptNotifier_ =
        std::make_unique<QSocketNotifier>(listener_->socketDescriptor(), QSocketNotifier::Read);
    connect(acceptNotifier_.get(), &QSocketNotifier::activated, this, &HttpServer::acceptPending);
}

bool HttpServer::isListening() const {
    return listener_->isListening();
}

quint16 HttpServer::port() const {
    return listener_->serverPort();
}

void HttpServer::close() {
    acceptPause_.reset();
    acceptNotifier_.reset();  // before its descriptor is closed
    listener_->close();
    handshakeTick_.reset();
    const auto handshaking = handshakes_ + waiting_;
    handshakes_.clear();
    waiting_.clear();
    handshakeAddress_.clear();
    addressHandshakes_.clear();
    for (QSslSocket* socket : handshaking) {
        endHandshakeSignals(socket);
        socket->abort();
        socket->deleteLater();
    }
    const auto open = connections_;
    connections_.clear();
    for (const QPointer<HttpConnection>& c : open) {
        if (c) {
            c->abort();
        }
    }
}

qint64 HttpServer::bufferedReplyBytes() const {
    qint64 bytes = 0;
    for (const QPointer<HttpConnection>& c : connections_) {
        bytes += (c && !c->isClosed()) ? c->bufferedBytes() : 0;
    }
    return bytes;
}

int HttpServer::openConnections() const {
    int n = 0;
    for (const QPointer<HttpConnection>& c : connections_) {
        n += (c && !c->isClosed()) ? 1 : 0;
    }
    return n;
}

void HttpServer::acceptPending() {
    if (!acceptNotifier_) {
        return;
    }
    const int listening = static_cast<int>(listener_->socketDescriptor());
    // A bounded batch: the notifier fires again while connections wait.
    for (int i = 0; i < 64 && acceptNotifier_; ++i) {
        const int descriptor = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0) {
            accept(descriptor);
            continue;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            return;
        }
        if (!concernsOneConnection(error)) {
            pauseAccepting(error);
            return;
        }
    }
}

void HttpServer::pauseAccepting(int error) {
    // Out of descriptors or memory: the waiting connections stay in the
    // kernel's queue until some are free again.
    ++failedAccepts_;
    acceptNotifier_->setEnabled(false);
    if (acceptWarning_.due(clock_->monotonicMs())) {
        loggers::server().warning(QStringLiteral("Could not accept a connection; trying again"),
                                  errorText(error));
    }
    acceptPause_ = clock_->callAfter(options_.acceptPauseMs, [this] {
        if (acceptNotifier_) {
            acceptNotifier_->setEnabled(true);
            // Those waiting may not wake the notifier again by themselves.
            QMetaObject::invokeMethod(this, &HttpServer::acceptPending, Qt::QueuedConnection);
        }
        acceptPause_.reset();
    });
}

void HttpServer::accept(int descriptor) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        // The socket did not take the descriptor over.
        ::close(descriptor);
        delete socket;
        return;
    }
    if (!listener_->isListening() || !admit(socket)) {
        socket->abort();
        delete socket;
        return;
    }
    enqueueHandshake(socket);
}

bool HttpServer::admit(QSslSocket* socket) {
    const QHostAddress address = socket->peerAddress();
    const int open = perAddress_.value(address);
    if (open >= options_.maxConnectionsPerAddress) {
        loggers::server().fine(QStringLiteral("Refused a connection from ") + address.toString() +
                               QStringLiteral(": ") + QString::number(open) +
                               QStringLiteral(" are open already"));
        return false;
    }
    const int reserve = maxConnections_ / 4;
    if (open >= options_.newPeerConnections && openSockets_ >= maxConnections_ - reserve) {
        // The rest is kept for new peers: this address trades one of its own.
        if (!makeRoom(&address)) {
            loggers::server().fine(QStringLiteral("Refused a connection from ") +
                                   address.toString() +
                                   QStringLiteral(": the connections left are kept for new peers"));
            return false;
        }
    } else if (openSockets_ >= maxConnections_ && !makeRoom(nullptr)) {
        loggers::server().fine(QStringLiteral("Refused a connection from ") + address.toString() +
                               QStringLiteral(": all connections are busy"));
        return false;
    }
    perAddress_.insert(address, open + 1);
    ++openSockets_;
    // The socket lives through the handshake and then in its connection.
    connect(socket, &QObject::destroyed, this, [this, address] {
        --openSockets_;
        const auto it = perAddress_.find(address);
        if (it != perAddress_.end() && --it.value() <= 0) {
            perAddress_.erase(it);
        }
    });
    return true;
}

bool HttpServer::makeRoom(const QHostAddress* only) {
    const qint64 now = clock_->monotonicMs();
    HttpConnection* least = nullptr;
    for (const QPointer<HttpConnection>& c : std::as_const(connections_)) {
        if (!c || c->isClosed() || (only && c->remoteAddress() != *only)) {
            continue;
        }
        if (!least || evictionRank(*c, now) < evictionRank(*least, now)) {
            least = c;
        }
    }
    if (capWarning_.due(now)) {
        loggers::server().warning(
            only ? QStringLiteral("%1 connections are open, the most this server holds for "
                                  "addresses with several: the other %2 are kept for new peers")
                       .arg(openSockets_)
                       .arg(maxConnections_ - openSockets_)
                 : QStringLiteral("%1 connections are open, the most this server holds: closing "
                                  "those that have made the least progress for new clients")
                       .arg(openSockets_));
    }
    if (least) {
        loggers::server().fine(
            QStringLiteral("Closing the connection that has made the least progress, from ") +
            least->peerAddress() + QStringLiteral(", for a new client"));
        least->abort();
        return true;
    }
    // ... else the oldest handshake, one not started first.
    for (QSslSocket* oldest : waiting_ + handshakes_) {
        if (only && oldest->peerAddress() != *only) {
            continue;
        }
        loggers::server().fine(QStringLiteral("Dropped the oldest TLS handshake, from ") +
                               oldest->peerAddress().toString() +
                               QStringLiteral(", for a new client"));
        oldest->abort();
        dropHandshake(oldest);
        return true;
    }
    return false;
}

HttpServer::AddressHandshakes& HttpServer::handshakesOf(const QHostAddress& address, qint64 nowMs) {
    AddressHandshakes& a = addressHandshakes_[address];
    if (nowMs > a.atMs) {
        a.lately *= std::exp2(-static_cast<double>(nowMs - a.atMs) / kHandshakeHalfLifeMs);
        a.atMs = nowMs;
    }
    return a;
}

void HttpServer::enqueueHandshake(QSslSocket* socket) {
    // Until its handshake starts nothing reads from the socket; a client
    // that sends more than a ClientHello meanwhile is held back by TCP.
    socket->setReadBufferSize(kReadBufferBytes);
    handshakeAddress_.insert(socket, socket->peerAddress());
    waiting_.append(socket);
    connect(socket, &QSslSocket::encrypted, this, [this, socket] { takeConnection(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError) { dropHandshake(socket); });
    connect(socket, &QAbstractSocket::disconnected, this,
            [this, socket] { dropHandshake(socket); });
    // Waiting counts: the time-out runs from the accept.
    QTimer::singleShot(options_.handshakeTimeoutMs, socket, [this, socket] {
        if (handshakeAddress_.contains(socket)) {
            loggers::server().fine(QStringLiteral("TLS handshake timed out, from ") +
                                   socket->peerAddress().toString());
            socket->abort();
            dropHandshake(socket);
        }
    });
    scheduleHandshakes();
}

// From the event loop, once for everything that happened before it.
void HttpServer::scheduleHandshakes() {
    if (handshakesScheduled_) {
        return;
    }
    handshakesScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            handshakesScheduled_ = false;
            startWaitingHandshakes();
        },
        Qt::QueuedConnection);
}

void HttpServer::startWaitingHandshakes() {
    const qint64 now = clock_->monotonicMs();
    const double perSecond = std::max(1, options_.maxHandshakesPerSecond);
    handshakeTokens_ = std::min(
        std::max(1.0, perSecond / 4),
        handshakeTokens_ + static_cast<double>(now - handshakeTokensAtMs_) * perSecond / 1000.0);
    handshakeTokensAtMs_ = now;
    if (addressHandshakes_.size() > kRememberedAddresses) {
        addressHandshakes_.removeIf([now](QHash<QHostAddress, AddressHandshakes>::iterator it) {
            AddressHandshakes& a = it.value();
            a.lately *= std::exp2(-static_cast<double>(now - a.atMs) / kHandshakeHalfLifeMs);
            a.atMs = now;
            return a.running == 0 && a.lately < 0.01;
        });
    }
    const int runningPerAddress = std::max(1, options_.maxHandshakesPerAddress);
    const double burst = std::max(1, options_.handshakeBurstPerAddress);
    while (!waiting_.isEmpty() && handshakeTokens_ >= 1) {
        // The socket whose address has started the fewest lately; of those
        // the one waiting longest.
        QSslSocket* next = nullptr;
        double fewest = 0;
        for (QSslSocket* s : std::as_const(waiting_)) {
            const AddressHandshakes& a = handshakesOf(handshakeAddress_.value(s), now);
            if (a.running >= runningPerAddress || a.lately + 1 > burst) {
                continue;
            }
            if (!next || a.lately < fewest) {
                next = s;
                fewest = a.lately;
            }
        }
        if (!next) {
            break;
        }
        waiting_.removeOne(next);
        handshakeTokens_ -= 1;
        startHandshake(next);
    }
    if (!waiting_.isEmpty() && !handshakeTick_) {
        handshakeTick_ = clock_->callAfter(kHandshakeTickMs, [this] {
            handshakeTick_.reset();
            startWaitingHandshakes();
        });
    }
}

void HttpServer::startHandshake(QSslSocket* socket) {
    while (!handshakes_.isEmpty() && handshakes_.size() >= std::max(1, options_.maxHandshakes)) {
        QSslSocket* oldest = handshakes_.first();
        loggers::server().fine(QStringLiteral("Dropped the oldest TLS handshake, from ") +
                               oldest->peerAddress().toString() + QStringLiteral(": ") +
                               QString::number(handshakes_.size()) +
                               QStringLiteral(" are in progress"));
        oldest->abort();
        dropHandshake(oldest);
    }
    handshakes_.append(socket);
    AddressHandshakes& a = handshakesOf(handshakeAddress_.value(socket), clock_->monotonicMs());
    ++a.running;
    a.lately += 1;
    ++handshakesStarted_;
    socket->setSslConfiguration(tls_);
    socket->startServerEncryption();
}

void HttpServer::endRunning(QSslSocket* socket) {
    const auto it = addressHandshakes_.find(handshakeAddress_.value(socket));
    if (it != addressHandshakes_.end() && it->running > 0) {
        --it->running;
    }
}

void HttpServer::dropHandshake(QSslSocket* socket) {
    const bool running = handshakes_.removeOne(socket);
    if (!running && !waiting_.removeOne(socket)) {
        return;
    }
    if (running) {
        endRunning(socket);
    }
    handshakeAddress_.remove(socket);
    endHandshakeSignals(socket);
    // Later: this may run inside one of the socket's own signals.
    socket->deleteLater();
    scheduleHandshakes();
}

void HttpServer::endHandshakeSignals(QSslSocket* socket) {
    // Only these: the address's count still follows the socket's lifetime.
    disconnect(socket, &QSslSocket::encrypted, this, nullptr);
    disconnect(socket, &QAbstractSocket::errorOccurred, this, nullptr);
    disconnect(socket, &QAbstractSocket::disconnected, this, nullptr);
}

void HttpServer::takeConnection(QSslSocket* socket) {
    if (handshakes_.removeOne(socket)) {
        endRunning(socket);
    }
    handshakeAddress_.remove(socket);
    endHandshakeSignals(socket);
    scheduleHandshakes();
    if (!listener_->isListening()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    HttpConnection::Options o;
    o.idleTimeoutMs = options_.idleTimeoutMs;
    o.headerTimeoutMs = options_.headerTimeoutMs;
    o.bodyTimeoutMs = options_.bodyTimeoutMs;
    o.lingerMs = options_.lingerMs;
    o.writeStallTimeoutMs = options_.writeStallTimeoutMs;
    o.writeWindowBytes = options_.writeWindowBytes;
    o.clock = clock_;
    const bool trusted = options_.trustedClient && !socket->peerCertificate().isNull() &&
                         options_.trustedClient(socket->peerCertificate());
    auto* connection = new HttpConnection(
        socket, o,
        [this](HttpConnection* c, std::shared_ptr<HttpRequest> r) { dispatch(c, std::move(r)); },
        this);
    connection->setTrustedClient(trusted);
    connections_.removeIf([](const QPointer<HttpConnection>& c) { return c.isNull(); });
    connections_.append(connection);
}

void HttpServer::dispatch(HttpConnection* connection, std::shared_ptr<HttpRequest> request) {
    std::optional<Router::Match> match = router_.match(request->method, request->segments);
    // Runs on its own; the task ends when the reply is written or dropped.
    serveRequest(QPointer<HttpConnection>(connection), std::move(request), std::move(match));
}

}  // namespace vf
