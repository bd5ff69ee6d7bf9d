#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslSocket>
#include <optional>

#include "app/identity/security_context.h"

namespace vf::test {

// One HTTP response as it came off the wire.
struct RawResponse {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case
    QByteArray body;
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// A TLS client that writes and reads raw HTTP/1.1, for what a normal client
// cannot show: partial requests, pipelining, what the server left unread.
// Its waits run the event loop, so a server in the same thread serves.
class RawHttpsClient {
  public:
    // With an identity the client presents that certificate.
    explicit RawHttpsClient(const StoredSecurityContext* identity = nullptr);

    bool connectTo(quint16 port, int timeoutMs = 5000);
    // The same from a local address of the caller's choice (any of
    // 127.0.0.0/8 reaches 127.0.0.1), as a client on another host would.
    bool connectFrom(const QHostAddress& local, quint16 port, int timeoutMs = 5000);
    void send(const QByteArray& bytes);
    // Sends each piece as one write, flushed to the network with the event
    // loop run between them, so that a server in this thread reads them as
    // they come. Stops early once the server has answered or closed.
    void sendInPieces(const QList<QByteArray>& pieces);
    // The next response; none when it did not arrive in time. For a reply
    // to HEAD pass `headOnly`: its content length announces no body.
    std::optional<RawResponse> readResponse(int timeoutMs = 5000, bool headOnly = false);
    // True once the server has closed the connection.
    bool waitClosed(int timeoutMs = 5000);
    void abort() { socket_.abort(); }
    QSslSocket& socket() { return socket_; }

  private:
    QSslSocket socket_;
    QByteArray buffer_;
};

// The first TLS record a client sends (its ClientHello), as a plain TCP
// server on 127.0.0.1 captures it: the bytes to replay at a server without
// a TLS stack of one's own. Empty when it did not arrive within 5 s.
QByteArray captureClientHello();

}  // namespace vf::test
