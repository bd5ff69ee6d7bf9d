#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/base/clock.h"
#include "app/net/http/http_types.h"
#include "app/net/http/request_parser.h"

namespace vf {

// One client connection of the HTTPS server, after its TLS handshake. It
// owns the socket, parses one request at a time (header first, the body
// only when the handler reads it), hands each request to the dispatcher,
// writes the reply and keeps the connection alive, or closes it gracefully
// so that the client still reads the reply. It deletes itself when the
// connection ends; a reply that arrives later has nowhere to go and is
// dropped by the dispatcher, which holds the connection by QPointer.
class HttpConnection : public QObject {
    Q_OBJECT
  public:
    struct Options {
        int idleTimeoutMs = 60000;    // no request while no handler works
        int headerTimeoutMs = 30000;  // from a request's first byte to its header's end
        int bodyTimeoutMs = 30000;    // from the header's end to the body's end
        int lingerMs = 2000;          // reading on after the reply before a close
        // A reply the client stops reading: no byte of it taken for this
        // long closes the connection.
        int writeStallTimeoutMs = 30000;
        // The most reply bytes held for the socket at once; a larger body is
        // handed on in pieces as the client reads.
        qint64 writeWindowBytes = 128 * 1024;
        qint64 readBufferBytes = 64 * 1024;
        std::shared_ptr<Clock> clock;  // of the header and body deadlines; the system's if none
    };
    using Dispatch = std::function<void(HttpConnection*, std::shared_ptr<HttpRequest>)>;

    HttpConnection(QSslSocket* socket, Options options, Dispatch dispatch,
                   QObject* parent = nullptr);
    ~HttpConnection() override;

    // Writes the reply to the current request. A HEAD request gets the
    // headers only.
    void respond(const HttpResponse& response);

    // Called by the body reader: deliver the current request's body, until
    // more than `limit` bytes have arrived. Sends "100 Continue" when the
    // client waits for it.
    void deliverBody(qsizetype limit);
    // The reader will not read the rest; the connection closes after the reply.
    void refuseBody();

    // Ends the connection at once.
    void abort();

    bool isClosed() const { return phase_ == Phase::closed; }
    // Reply bytes this connection holds for its socket now, plain and
    // encrypted; the part of a body not yet handed on is not counted (it is
    // shared with whoever made the reply).
    qint64 bufferedBytes() const;
    int idleTimeoutMs() const { return options_.idleTimeoutMs; }
    // Waiting for a request: none is being sent, read or handled.
    bool isIdle() const { return phase_ == Phase::header && input_.isEmpty() && !headerDeadline_; }
    // The clock's monotonic time at which the connection last became idle.
    qint64 idleSinceMs() const { return idleSinceMs_; }
    // Plain bytes read from the client and taken from the reply by its
    // socket since the connection opened.
    qint64 bytesMoved() const { return bytesMoved_; }
    // The clock's monotonic time at which the connection opened.
    qint64 openedAtMs() const { return openedAtMs_; }
    // A request is in hand and the client owes nothing for it now: its
    // handler works, the client is not sending it a body.
    bool awaitsHandler() const;
    QHostAddress remoteAddress() const { return socket_->peerAddress(); }
    // The client presented the certificate of a device this one knows.
    bool trustedClient() const { return trustedClient_; }
    void setTrustedClient(bool trusted) { trustedClient_ = trusted; }
    QString peerAddress() const;

  private:
    // writing: a kept-alive connection's reply is still being handed on;
    // the next request waits until it is.
    enum class Phase { header, handling, writing, closing, closed };

    void onReadyRead();
    QByteArray readSocket();
    void processInput();
    void beginRequest();
    void parseBody();
    void drainBody();
    void send(const QByteArray& bytes);
    void writeBody();
    void onWritten(qint64 plainBytes);
    void onEncryptedWritten();
    void continueWriting();
    void armStallTimer();
    void onStallDeadline();
    bool bodyHandedOn() const { return outgoingAt_ >= outgoing_.size(); }
    void startClosing(bool drainBody);
    void discardInput();
    void halfCloseWhenFlushed();
    void finish();
    void failRequest(int status);
    void waitForRequest();
    void onHeaderDeadline();
    void onBodyDeadline();
    QByteArray serialiseHead(const HttpResponse& response, bool closeAfter) const;

    QSslSocket* socket_;
    Options options_;
    std::shared_ptr<Clock> clock_;
    Dispatch dispatch_;
    std::unique_ptr<RequestParser> parser_;
    QByteArray input_;
    std::shared_ptr<RequestBody> body_;
    std::shared_ptr<HttpRequest> request_;
    Phase phase_ = Phase::header;
    qsizetype bodyLimit_ = 0;
    bool bodyWanted_ = false;
    bool continueSent_ = false;
    bool halfClosed_ = false;
    bool trustedClient_ = false;
    qint64 idleSinceMs_ = 0;
    qint64 openedAtMs_ = 0;
    qint64 bytesMoved_ = 0;
    qint64 unencrypted_ = 0;  // written, not yet taken by TLS
    bool draining_ = false;   // reading the rest of a refused body before closing
    qint64 drained_ = 0;
    QByteArray outgoing_;  // the reply body being handed on, shared with its maker
    qsizetype outgoingAt_ = 0;
    qint64 lastWriteProgressMs_ = 0;
    std::unique_ptr<Timer> stallDeadline_;  // runs while reply bytes wait for the client
    static constexpr qint64 kMaxDrainedBytes = 1024 * 1024;
    QTimer idleTimer_;
    std::unique_ptr<Timer> headerDeadline_;  // runs from a request's first byte
    std::unique_ptr<Timer> bodyDeadline_;    // runs from the end of its header
    QTimer lingerTimer_;
};

}  // namespace vf
