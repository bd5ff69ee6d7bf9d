#include "app/net/http_server.h"

#include <QSslKey>
#include <QSslSocket>

#include "app/core/log_text.h"
#include "app/core/logging.h"
#include "app/core/security_identity.h"
#include "app/net/http_reply.h"

namespace vf {

namespace {

QString describe(const HttpRequest& request) {
    // Method and path are the client's, the path percent-decoded.
    return sanitizeLogText(QString::fromLatin1(request.method)) + QLatin1Char(' ') +
           sanitizeLogText(request.path) + QStringLiteral(" from ") + request.remoteAddress;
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

HttpServer::HttpServer(Router router, const StoredSecurityContext& identity, Options options,
                       QObject* parent)
    : QObject(parent), router_(std::move(router)), options_(options) {
    server_.setSslConfiguration(serverTlsConfiguration(identity));
    server_.setHandshakeTimeout(options_.handshakeTimeoutMs);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &HttpServer::takeConnections);
}

HttpServer::~HttpServer() {
    close();
}

void HttpServer::listen(const QHostAddress& address, quint16 port) {
    if (!server_.listen(address, port)) {
        throw HttpServerError((QStringLiteral("Could not listen on port ") + QString::number(port) +
                               QStringLiteral(": ") + server_.errorString())
                                  .toStdString());
    }
}

void HttpServer::close() {
    server_.close();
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

void HttpServer::takeConnections() {
    while (QTcpSocket* pending = server_.nextPendingConnection()) {
        auto* socket = qobject_cast<QSslSocket*>(pending);
        if (!socket || !server_.isListening()) {
            pending->abort();
            pending->deleteLater();
            continue;
        }
        HttpConnection::Options o;
        o.idleTimeoutMs = options_.idleTimeoutMs;
        o.lingerMs = options_.lingerMs;
        auto* connection = new HttpConnection(
            socket, o,
            [this](HttpConnection* c, std::shared_ptr<HttpRequest> r) {
                dispatch(c, std::move(r));
            },
            this);
        connections_.removeIf([](const QPointer<HttpConnection>& c) { return c.isNull(); });
        connections_.append(connection);
    }
}

void HttpServer::dispatch(HttpConnection* connection, std::shared_ptr<HttpRequest> request) {
    std::optional<Router::Match> match = router_.match(request->method, request->segments);
    // Runs on its own; the task ends when the reply is written or dropped.
    serveRequest(QPointer<HttpConnection>(connection), std::move(request), std::move(match));
}

}  // namespace vf
