#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/base/clock.h"
#include "app/identity/security_context.h"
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

// The most sockets a server holds open with this limit on open files: well
// below it, so that outgoing requests, files and the rest of the process
// always find a descriptor.
int connectionCapFor(qint64 openFiles);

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
// A handshake costs this thread a signature, so they are rationed: an
// accepted socket waits, its ClientHello unread, until its address has
// fewer than `maxHandshakesPerAddress` running and has started fewer than
// `handshakeBurstPerAddress` lately (that count decays by half every
// 1.4 s: a burst, then about 4 a second), and the server has started fewer
// than `maxHandshakesPerSecond`. Of the sockets waiting, the one whose
// address has started the fewest lately goes first, so an honest peer is
// not queued behind a crowd.
// All sockets together stay within `maxConnections`, and the last quarter
// of them is kept for new peers: an address that already holds
// `newPeerConnections` gets a place there only by closing one of its own. A
// new client beyond the cap closes the connection that has made the least
// progress (else the oldest handshake), so a new peer always gets in.
// Progress is the bytes a connection has moved, read and written, per
// second of its age; connections of trusted clients go last, then those
// whose request a handler is working on, then those opened in the last
// two seconds.
//
// The server accepts from its listening descriptor itself: when accepting
// fails for want of descriptors or memory it pauses for `acceptPauseMs`
// instead of trying again at once. Such failures, and the cap being
// reached, are reported as a WARNING at most once a minute.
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
        // From the end of a request's header to the end of its body (at
        // most 64 KiB): the request is answered 408 and the connection closed.
        int bodyTimeoutMs = 30000;
        // A reply the client has taken no byte of for this long closes the
        // connection. An honest client reads as fast as the network carries
        // (its HTTP stack buffers the reply), so 30 s without a byte moved
        // is a peer that is gone or holds its window shut on purpose.
        int writeStallTimeoutMs = 30000;
        // The reply bytes a connection hands its socket ahead of the client:
        // 320 slow readers hold 40 MiB at most, whatever the replies' size,
        // and the kernel's own send buffer keeps a fast reader busy.
        qint64 writeWindowBytes = 128 * 1024;
        int maxHandshakes = 256;
        // A peer's HTTP client opens at most 6 connections to a host at once.
        int maxHandshakesPerAddress = 4;
        int handshakeBurstPerAddress = 8;
        // A full handshake takes about 1.5 ms of this thread here (the RSA
        // signature): 100 a second leave it 85 % of its time.
        int maxHandshakesPerSecond = 100;
        int maxConnectionsPerAddress = 64;
        // Open sockets, handshaking ones included; 0: connectionCapFor the
        // open-file limit when the server is made.
        int maxConnections = 0;
        int acceptPauseMs = 200;
        // The header and body deadlines, the accept pause and the spacing
        // of warnings run on it; the system clock when none is given.
        std::shared_ptr<Clock> clock;
        // An address that holds this many connections is no new peer: a
        // peer's HTTP client opens at most 6 to one host.
        int newPeerConnections = 6;
        // Whether a client's certificate is that of a device this one
        // knows; such clients' connections are closed for new ones last.
        std::function<bool(const QSslCertificate&)> trustedClient;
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
    // Reply bytes the open connections hold for their sockets now (not the
    // shared bodies they hand on from).
    qint64 bufferedReplyBytes() const;
    // Sockets before the end of their TLS handshake: running or waiting.
    int handshakesInProgress() const {
        return static_cast<int>(handshakes_.size() + waiting_.size());
    }
    // Accepted sockets whose handshake has not started yet.
    int handshakesWaiting() const { return static_cast<int>(waiting_.size()); }
    // Handshakes started since the server was made.
    qint64 handshakesStarted() const { return handshakesStarted_; }
    // Sockets open now, handshaking ones included, and the cap on them.
    int openSockets() const { return openSockets_; }
    int maxConnections() const { return maxConnections_; }
    // How often accepting failed for a reason other than an empty queue.
    qint64 failedAccepts() const { return failedAccepts_; }

  private:
    // At most one WARNING per minute of the clock.
    struct SpacedWarning {
        std::optional<qint64> lastAtMs;
        bool due(qint64 nowMs);
    };

    void acceptPending();
    void pauseAccepting(int error);
    void accept(int descriptor);
    bool admit(QSslSocket* socket);
    // Closes one connection for a new one, of the address when one is given.
    bool makeRoom(const QHostAddress* only);
    // What an address has asked of the handshakes.
    struct AddressHandshakes {
        int running = 0;
        double lately = 0;  // started, decaying by half every 1.4 s
        qint64 atMs = 0;    // when `lately` was last decayed
    };
    AddressHandshakes& handshakesOf(const QHostAddress& address, qint64 nowMs);
    void enqueueHandshake(QSslSocket* socket);
    void scheduleHandshakes();
    void startWaitingHandshakes();
    void startHandshake(QSslSocket* socket);
    void endRunning(QSslSocket* socket);
    void dropHandshake(QSslSocket* socket);
    void endHandshakeSignals(QSslSocket* socket);
    void takeConnection(QSslSocket* socket);
    void dispatch(HttpConnection* connection, std::shared_ptr<HttpRequest> request);

    std::unique_ptr<QTcpServer> listener_;
    std::unique_ptr<QSocketNotifier> acceptNotifier_;
    std::unique_ptr<Timer> acceptPause_;
    QSslConfiguration tls_;
    Router router_;
    Options options_;
    std::shared_ptr<Clock> clock_;
    int maxConnections_ = 0;
    QList<QSslSocket*> handshakes_;  // running, oldest first
    QList<QSslSocket*> waiting_;     // accepted, not started, oldest first
    // Of the sockets in either list: a socket forgets its peer when aborted.
    QHash<QSslSocket*, QHostAddress> handshakeAddress_;
    QHash<QHostAddress, AddressHandshakes> addressHandshakes_;
    double handshakeTokens_ = 0;
    qint64 handshakeTokensAtMs_ = 0;
    qint64 handshakesStarted_ = 0;
    bool handshakesScheduled_ = false;
    std::unique_ptr<Timer> handshakeTick_;
    QList<QPointer<HttpConnection>> connections_;
    QHash<QHostAddress, int> perAddress_;  // open sockets, handshaking ones included
    int openSockets_ = 0;
    qint64 failedAccepts_ = 0;
    SpacedWarning acceptWarning_;
    SpacedWarning capWarning_;
};

}  // namespace vf
