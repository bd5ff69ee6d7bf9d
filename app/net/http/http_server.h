#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <memory>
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
// through the router. Unmatched requests get 404 "Route not found"; a body
// that is not well-formed gets 400 "Request body malformed"; a handler that
// throws gets 500 "Internal Server Error", and the server serves on.
//
// The server runs the TLS handshakes itself rather than leaving them to a
// pending-connection queue: the listener never stops accepting because of
// clients that connect and go away, at most `maxHandshakes` handshakes run
// at once (the oldest is dropped for a new one), and a remote address holds
// at most `maxConnectionsPerAddress` connections, handshaking ones included.
class HttpServer : public QObject {
    Q_OBJECT
  public:
    struct Options {
        // Longer than the clients' pooled idle time (at most 30 s), so that
        // a client never reuses a connection the server is just closing.
        int idleTimeoutMs = 60000;
        int handshakeTimeoutMs = 10000;
        int lingerMs = 2000;
        // From a request's first byte to the end of its header.
        int headerTimeoutMs = 30000;
        int maxHandshakes = 256;
        int maxConnectionsPerAddress = 64;
    };

    HttpServer(Router router, const StoredSecurityContext& identity, Options options,
               QObject* parent = nullptr);
    HttpServer(Router router, const StoredSecurityContext& identity, QObject* parent = nullptr)
        : HttpServer(std::move(router), identity, Options{}, parent) {}
    ~HttpServer() override;

    // Throws HttpServerError.
    void listen(const QHostAddress& address, quint16 port);
    bool isListening() const;
    quint16 port() const;

    // Stops listening and closes every open connection at once. Handlers
    // still working finish on their own; their replies are dropped.
    void close();

    int openConnections() const;
    int handshakesInProgress() const { return static_cast<int>(handshakes_.size()); }

  private:
    class Listener;

    void accept(qintptr descriptor);
    bool admit(QSslSocket* socket);
    void startHandshake(QSslSocket* socket);
    void dropHandshake(QSslSocket* socket);
    void endHandshakeSignals(QSslSocket* socket);
    void takeConnection(QSslSocket* socket);
    void onAcceptError(QAbstractSocket::SocketError error);
    void dispatch(HttpConnection* connection, std::shared_ptr<HttpRequest> request);

    std::unique_ptr<Listener> listener_;
    QSslConfiguration tls_;
    Router router_;
    Options options_;
    QList<QSslSocket*> handshakes_;  // oldest first
    QList<QPointer<HttpConnection>> connections_;
    QHash<QHostAddress, int> perAddress_;  // open sockets, handshaking ones included
    bool acceptFailing_ = false;
};

}  // namespace vf
