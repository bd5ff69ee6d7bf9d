#include "app/net/http/http_server.h"

#include <unistd.h>

#include <algorithm>

#include <QSslKey>
#include <QTcpServer>
#include <QTimer>

#include "app/core/base/log_text.h"
#include "app/core/base/logging.h"
#include "app/core/identity/security_identity.h"
#include "app/net/http/http_reply.h"

namespace vf {

namespace {

QString describe(const HttpRequest& request) {
    // Method and path are the client's, the path percent-decoded.
    return sanitizeLogText(QString::fromLatin1(request.method)) + QLatin1Char(' ') +
           sanitizeLogText(request.path) + QStringLiteral(" from ") + request.remoteAddress;
}

// After accept() fails for a reason other than a temporary one (out of file
// descriptors, a connection reset while it waited), QTcpServer stops
// accepting; it is resumed after this pause.
constexpr int kAcceptRetryMs = 200;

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
            // A malformed body is the client's fault, not the handler's:
            // no WARNING. A client that went away or stalled is reported
            // as any failure.
            if (dynamic_cast<const RequestBodyMalformed*>(&e) ||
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

// Hands each accepted descriptor to the server, which wraps it into a TLS
// socket and runs the handshake itself. Nothing is ever added to
// QTcpServer's queue of pending connections, so the listener is never
// paused because of that queue.
class HttpServer::Listener : public QTcpServer {
  public:
    explicit Listener(std::function<void(qintptr)> accept) : accept_(std::move(accept)) {}

  protected:
    void incomingConnection(qintptr descriptor) override { accept_(descriptor); }

  private:
    std::function<void(qintptr)> accept_;
};

HttpServer::HttpServer(Router router, const StoredSecurityContext& identity, Options options,
                       QObject* parent)
    : QObject(parent),
      listener_(std::make_unique<Listener>([this](qintptr d) { accept(d); })),
      tls_(serverTlsConfiguration(identity)),
      router_(std::move(router)),
      options_(options) {
    connect(listener_.get(), &QTcpServer::acceptError, this, &HttpServer::onAcceptError);
}

HttpServer::~HttpServer() {
    close();
}

void HttpServer::listen(const QHostAddress& address, quint16 port) {
    if (!listener_->listen(address, port)) {
        throw HttpServerError((QStringLiteral("Could not listen on port ") + QString::number(port) +
                               QStringLiteral(": ") + listener_->errorString())
                                  .toStdString());
    }
}

bool HttpServer::isListening() const {
    return listener_->isListening();
}

quint16 HttpServer::port() const {
    return listener_->serverPort();
}

void HttpServer::close() {
    listener_->close();
    const auto handshaking = handshakes_;
    handshakes_.clear();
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

int HttpServer::openConnections() const {
    int n = 0;
    for (const QPointer<HttpConnection>& c : connections_) {
        n += (c && !c->isClosed()) ? 1 : 0;
    }
    return n;
}

void HttpServer::accept(qintptr descriptor) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        // The socket did not take the descriptor over.
        ::close(static_cast<int>(descriptor));
        delete socket;
        return;
    }
    acceptFailing_ = false;
    if (!listener_->isListening() || !admit(socket)) {
        socket->abort();
        delete socket;
        return;
    }
    startHandshake(socket);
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
    perAddress_.insert(address, open + 1);
    // The socket lives through the handshake and then in its connection.
    connect(socket, &QObject::destroyed, this, [this, address] {
        const auto it = perAddress_.find(address);
        if (it != perAddress_.end() && --it.value() <= 0) {
            perAddress_.erase(it);
        }
    });
    return true;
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
    connect(socket, &QSslSocket::encrypted, this, [this, socket] { takeConnection(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError) { dropHandshake(socket); });
    connect(socket, &QAbstractSocket::disconnected, this,
            [this, socket] { dropHandshake(socket); });
    QTimer::singleShot(options_.handshakeTimeoutMs, socket, [this, socket] {
        if (handshakes_.contains(socket)) {
            loggers::server().fine(QStringLiteral("TLS handshake timed out, from ") +
                                   socket->peerAddress().toString());
            socket->abort();
            dropHandshake(socket);
        }
    });
    socket->setSslConfiguration(tls_);
    socket->startServerEncryption();
}

void HttpServer::dropHandshake(QSslSocket* socket) {
    if (!handshakes_.removeOne(socket)) {
        return;
    }
    endHandshakeSignals(socket);
    // Later: this may run inside one of the socket's own signals.
    socket->deleteLater();
}

void HttpServer::endHandshakeSignals(QSslSocket* socket) {
    // Only these: the address's count still follows the socket's lifetime.
    disconnect(socket, &QSslSocket::encrypted, this, nullptr);
    disconnect(socket, &QAbstractSocket::errorOccurred, this, nullptr);
    disconnect(socket, &QAbstractSocket::disconnected, this, nullptr);
}

void HttpServer::takeConnection(QSslSocket* socket) {
    handshakes_.removeOne(socket);
    endHandshakeSignals(socket);
    if (!listener_->isListening()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    HttpConnection::Options o;
    o.idleTimeoutMs = options_.idleTimeoutMs;
    o.headerTimeoutMs = options_.headerTimeoutMs;
    o.lingerMs = options_.lingerMs;
    auto* connection = new HttpConnection(
        socket, o,
        [this](HttpConnection* c, std::shared_ptr<HttpRequest> r) { dispatch(c, std::move(r)); },
        this);
    connections_.removeIf([](const QPointer<HttpConnection>& c) { return c.isNull(); });
    connections_.append(connection);
}

void HttpServer::onAcceptError(QAbstractSocket::SocketError) {
    if (!acceptFailing_) {
        acceptFailing_ = true;
        loggers::server().warning(QStringLiteral("Could not accept a connection; trying again"),
                                  listener_->errorString());
    }
    QTimer::singleShot(kAcceptRetryMs, this, [this] {
        if (listener_->isListening()) {
            listener_->resumeAccepting();
        }
    });
}

void HttpServer::dispatch(HttpConnection* connection, std::shared_ptr<HttpRequest> request) {
    std::optional<Router::Match> match = router_.match(request->method, request->segments);
    // Runs on its own; the task ends when the reply is written or dropped.
    serveRequest(QPointer<HttpConnection>(connection), std::move(request), std::move(match));
}

}  // namespace vf
