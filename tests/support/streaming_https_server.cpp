#include "tests/support/streaming_https_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include "app/net/http/http_server.h"

namespace vf::test {

namespace {
// Kept in the socket's buffer at most, so that the bytes sent follow what
// the client reads.
constexpr qint64 kQueuedBytes = 256 * 1024;
}  // namespace

class StreamingHttpsServer::Connection : public QObject {
  public:
    Connection(StreamingHttpsServer& owner, QSslSocket* socket)
        : QObject(socket), owner_(owner), socket_(socket) {
        connect(socket, &QSslSocket::readyRead, this, &Connection::onReadyRead);
        connect(socket, &QSslSocket::encryptedBytesWritten, this, [this](qint64 bytes) {
            delivered_ += bytes;
            if (started_ && owner_.reply_.intervalMs == 0) {
                pump();
            }
        });
        connect(socket, &QSslSocket::disconnected, this, [this] {
            if (!finished_) {
                ++owner_.closedByClient_;
            }
            socket_->deleteLater();
        });
        timer_.setInterval(owner_.reply_.intervalMs);
        connect(&timer_, &QTimer::timeout, this, [this] { writePiece(); });
    }

  private:
    void onReadyRead() {
        request_ += socket_->readAll();
        if (started_ || !request_.contains("\r\n\r\n")) {
            return;
        }
        started_ = true;
        queue(owner_.reply_.head + "\r\n");
        if (owner_.reply_.intervalMs > 0) {
            timer_.start();
        } else {
            pump();
        }
    }

    // Writes on while less than kQueuedBytes are on their way (the TLS
    // socket takes every write at once, whatever the client reads).
    void pump() {
        while (!finished_ && queued_ - delivered_ < kQueuedBytes) {
            writePiece();
        }
    }

    void queue(const QByteArray& bytes) {
        socket_->write(bytes);
        // Compared with the encrypted bytes sent, which are a little more
        // (the TLS records' own bytes): close enough for a bound.
        queued_ += bytes.size();
    }

    void writePiece() {
        if (finished_) {
            return;
        }
        const Reply& reply = owner_.reply_;
        QByteArray piece = reply.piece;
        if (reply.bodyBytes) {
            piece.truncate(static_cast<qsizetype>(
                std::min<qint64>(piece.size(), *reply.bodyBytes - written_)));
        }
        if (!piece.isEmpty()) {
            queue(reply.chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n"
                                : piece);
            written_ += piece.size();
            owner_.sent_ += piece.size();
        }
        if (reply.bodyBytes && written_ >= *reply.bodyBytes) {
            if (reply.chunked) {
                queue("0\r\n\r\n");
            }
            finished_ = true;
            timer_.stop();
        }
    }

    StreamingHttpsServer& owner_;
    QSslSocket* socket_;
    QByteArray request_;
    QTimer timer_;
    bool started_ = false;
    bool finished_ = false;
    qint64 written_ = 0;    // body bytes
    qint64 queued_ = 0;     // bytes handed to the socket
    qint64 delivered_ = 0;  // encrypted bytes it has sent
};

StreamingHttpsServer::StreamingHttpsServer(const StoredSecurityContext& identity, Reply reply)
    : reply_(std::move(reply)) {
    server_.setSslConfiguration(serverTlsConfiguration(identity));
    connect(&server_, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (server_.hasPendingConnections()) {
            auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
            if (!socket) {
                continue;
            }
            ++accepted_;
            new Connection(*this, socket);
        }
    });
    server_.listen(QHostAddress::LocalHost, 0);
}

StreamingHttpsServer::~StreamingHttpsServer() {
    // The sockets are the server's children; none reports to this object
    // while it goes.
    for (QSslSocket* socket : server_.findChildren<QSslSocket*>()) {
        socket->disconnect();
        socket->abort();
    }
    server_.close();
}

QUrl StreamingHttpsServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:") + QString::number(port()) + path);
}

}  // namespace vf::test
