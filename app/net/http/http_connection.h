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
    int idleTimeoutMs() const { return options_.idleTimeoutMs; }
    // Waiting for a request: none is being sent, read or handled.
    bool isIdle() const { return phase_ == Phase::header && input_.isEmpty() && !headerDeadline_; }
    // The clock's monotonic time at which the connection last became idle.
    qint64 idleSinceMs() const { return idleSinceMs_; }
    // The client presented the certificate of a device this one knows.
    bool trustedClient() const { return trustedClient_; }
    void setTrustedClient(bool trusted) { trustedClient_ = trusted; }
    QString peerAddress() const;

  private:
    enum class Phase { header, handling, closing, closed };

    void onReadyRead();
    void processInput();
    void beginRequest();
    void parseBody();
    void drainBody();
    void send(const QByteArray& bytes);
    void startClosing(bool drainBody);
    void discardInput();
    void halfCloseWhenFlushed();
    void finish();
    void failRequest(int status);
    void waitForRequest();
    void onHeaderDeadline();
    void onBodyDeadline();
    QByteArray serialise(const HttpResponse& response, bool closeAfter, bool headOnly) const;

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
    qint64 unencrypted_ = 0;  // written, not yet taken by TLS
    bool draining_ = false;   // reading the rest of a refused body before closing
    qint64 drained_ = 0;
    static constexpr qint64 kMaxDrainedBytes = 1024 * 1024;
    QTimer idleTimer_;
    std::unique_ptr<Timer> headerDeadline_;  // runs from a request's first byte
    std::unique_ptr<Timer> bodyDeadline_;    // runs from the end of its header
    QTimer lingerTimer_;
};

}  // namespace vf
