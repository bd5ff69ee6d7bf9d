#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslServer>
#include <QUrl>
#include <optional>

#include "app/identity/security_context.h"

namespace vf::test {

// An HTTPS server on 127.0.0.1 that answers every request with a head of
// its choosing and then streams a body: a given number of bytes or without
// end, as fast as the client takes them or one piece per interval. It
// shows what a client does with a reply that is too large, endless or slow:
// how much of it was sent, and whether the client closed the connection.
class StreamingHttpsServer : public QObject {
    Q_OBJECT
  public:
    struct Reply {
        // The status line and header fields, each line ending in "\r\n"
        // (the blank line that ends the head is added).
        QByteArray head;
        QByteArray piece = QByteArray(16384, 'x');
        std::optional<qint64> bodyBytes;  // none: without end
        bool chunked = false;             // each piece framed as one chunk
        int intervalMs = 0;               // 0: as fast as the client reads
    };

    StreamingHttpsServer(const StoredSecurityContext& identity, Reply reply);
    ~StreamingHttpsServer() override;

    quint16 port() const { return server_.serverPort(); }
    // https://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;
    // Body bytes written so far, over all connections.
    qint64 bodyBytesSent() const { return sent_; }
    // Connections accepted, and those the client has closed.
    int accepted() const { return accepted_; }
    int closedByClient() const { return closedByClient_; }

  private:
    class Connection;

    Reply reply_;
    QSslServer server_;
    qint64 sent_ = 0;
    int accepted_ = 0;
    int closedByClient_ = 0;
};

}  // namespace vf::test
