#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <stdexcept>

#include "app/core/identity/security_context.h"
#include "app/net/http/http_connection.h"
#include "app/net/http/router.h"

namespace vf {

// The server could not listen (for example, the port is in use).
class HttpServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The TLS context of the server: this device's key and certificate, no
// trusted authorities, and a request for the client's certificate that the
// client may decline (handlers see it as HttpRequest::peerCertificate).
QSslConfiguration serverTlsConfiguration(const StoredSecurityContext& identity);

// An HTTPS (HTTP/1.1) server: one HttpConnection per client, requests routed
// through the router. Unmatched requests get 404 "Route not found"; a
// handler that throws gets 500 "Internal Server Error", and the server
// serves on.
class HttpServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Longer than the clients' pooled idle time (at most 30 s), so that
        // a client never reuses a connection the server is just closing.
        int idleTimeoutMs = 60000;
        int handshakeTimeoutMs = 10000;
        int lingerMs = 2000;
    };

    HttpServer(Router router, const StoredSecurityContext& identity, Options options,
               QObject* parent = nullptr);
    HttpServer(Router router, const StoredSecurityContext& identity, QObject* parent = nullptr)
        : HttpServer(std::move(router), identity, Options{}, parent) {}
    ~HttpServer() override;

    // Throws HttpServerError.
    void listen(const QHostAddress& address, quint16 port);
    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }

    // Stops listening and closes every open connection at once. Handlers
    // still working finish on their own; their replies are dropped.
    void close();

    int openConnections() const;

private:
    void takeConnections();
    void dispatch(HttpConnection* connection, std::shared_ptr<HttpRequest> request);

    QSslServer server_;
    Router router_;
    Options options_;
    QList<QPointer<HttpConnection>> connections_;
};

}  // namespace vf
