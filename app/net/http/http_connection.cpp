#include "app/net/http/http_connection.h"

#include <sys/socket.h>

#include <algorithm>

#include <QUrl>
#include <boost/beast/http/status.hpp>

#include "app/base/logging.h"
#include "app/net/http/router.h"

namespace vf {

namespace {

QByteArray reasonPhrase(int status) {
    const auto reason =
        boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
    if (reason.empty() || reason.front() == '<') {
        return QByteArrayLiteral("Unknown");
    }
    return QByteArray(reason.data(), static_cast<qsizetype>(reason.size()));
}

// Splits a request target into its raw path and raw query.
void splitTarget(const QByteArray& target, QByteArray& path, QByteArray& query) {
    QByteArray pathAndQuery = target;
    if (!target.startsWith('/')) {
        // Absolute form ("https://host/path?q"): keep its path and query.
        const QUrl url = QUrl::fromEncoded(target);
        pathAndQuery = url.path(QUrl::FullyEncoded).toLatin1();
        if (url.hasQuery()) {
            pathAndQuery += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        }
    }
    const qsizetype mark = pathAndQuery.indexOf('?');
    path = mark < 0 ? pathAndQuery : pathAndQuery.left(mark);
    query = mark < 0 ? QByteArray() : pathAndQuery.mid(mark + 1);
}

}  // namespace

HttpConnection::HttpConnection(QSslSocket* socket, Options options, Dispatch dispatch,
                               QObject* parent)
    : QObject(parent),
      socket_(socket),
      options_(options),
      clock_(options_.clock ? options_.clock : systemClock()),
      dispatch_(std::move(dispatch)),
      parser_(std::make_unique<RequestParser>()),
      openedAtMs_(clock_->monotonicMs()) {
    socket_->setParent(this);
    socket_->setReadBufferSize(options_.readBufferBytes);
    connect(socket_, &QIODevice::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket_, &QAbstractSocket::disconnected, this, &HttpConnection::finish);
    connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (socket_->state() != QAbstractSocket::ConnectedState) {
            finish();
        }
    });
    // The TLS socket reports plain bytes as written before it has moved
    // their encrypted form to the TCP socket: look again once it is done.
    connect(socket_, &QIODevice::bytesWritten, this, &HttpConnection::onWritten);
    connect(socket_, &QSslSocket::encryptedBytesWritten, this, &HttpConnection::onEncryptedWritten);

    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(options_.idleTimeoutMs);
    connect(&idleTimer_, &QTimer::timeout, this, [this] {
        if (phase_ == Phase::header) {
            loggers::server().fine(QStringLiteral("Closing an idle connection from ") +
                                   socket_->peerAddress().toString());
            finish();
        }
    });
    lingerTimer_.setSingleShot(true);
    lingerTimer_.setInterval(options_.lingerMs);
    connect(&lingerTimer_, &QTimer::timeout, this, [this] {
        if (draining_) {
            draining_ = false;
            halfCloseWhenFlushed();
        } else {
            finish();
        }
    });

    waitForRequest();
    // Bytes may have arrived with the handshake.
    QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

QByteArray HttpConnection::readSocket() {
    QByteArray bytes = socket_->readAll();
    bytesMoved_ += bytes.size();
    return bytes;
}

bool HttpConnection::awaitsHandler() const {
    return phase_ == Phase::handling && !(body_ && !body_->complete && bodyWanted_);
}

QString HttpConnection::peerAddress() const {
    return socket_->peerAddress().toString();
}

void HttpConnection::waitForRequest() {
    phase_ = Phase::header;
    idleSinceMs_ = clock_->monotonicMs();
    idleTimer_.start();
}

// The idle timer restarts with every byte; the header deadline does not, so
// a header sent a byte at a time still ends at its deadline.
void HttpConnection::onHeaderDeadline() {
    headerDeadline_.reset();
    if (phase_ == Phase::header) {
        loggers::server().fine(
            QStringLiteral("Closing a connection whose request header is still incomplete, from ") +
            peerAddress());
        finish();
    }
}

// A body trickled in however slowly ends at its deadline too: the request
// is answered 408 and the connection closed.
void HttpConnection::onBodyDeadline() {
    bodyDeadline_.reset();
    if (phase_ != Phase::handling || !body_ || body_->complete) {
        return;
    }
    loggers::server().fine(
        QStringLiteral("Closing a connection whose request body is still incomplete, from ") +
        peerAddress());
    // The reply first: a reader that wakes up below finds it answered.
    const std::shared_ptr<RequestBody> body = body_;
    failRequest(408);
    body->lost = true;
    body->timedOut = true;
    emit body->progress();
}

HttpConnection::~HttpConnection() {
    if (body_ && !body_->complete) {
        body_->lost = true;
        emit body_->progress();
    }
    if (body_ && phase_ != Phase::closed) {
        emit body_->connectionClosed();
    }
}

void HttpConnection::onReadyRead() {
    switch (phase_) {
        case Phase::header:
            input_ += readSocket();
            if (!input_.isEmpty()) {
                idleTimer_.start();
                if (!headerDeadline_) {
                    headerDeadline_ =
                        clock_->callAfter(options_.headerTimeoutMs, [this] { onHeaderDeadline(); });
                }
            }
            processInput();
            break;
        case Phase::handling:
            // Without a reader the body stays in the socket, which then
            // stops reading: the client is held back by TCP.
            if (bodyWanted_) {
                input_ += readSocket();
                parseBody();
            }
            break;
        case Phase::writing:
            // The next request stays in the socket until this reply is
            // handed on; the socket's bounded buffer holds the client back.
            break;
        case Phase::closing:
            discardInput();
            break;
        case Phase::closed:
            break;
    }
}

void HttpConnection::processInput() {
    if (phase_ != Phase::header) {
        return;
    }
    const RequestParser::Result result = parser_->feed(input_);
    if (result == RequestParser::Result::error) {
        loggers::server().fine(QStringLiteral("Malformed request from ") +
                               socket_->peerAddress().toString() + QStringLiteral(": ") +
                               parser_->errorText());
        failRequest(parser_->errorStatus());
        return;
    }
    if (result == RequestParser::Result::needMore) {
        return;
    }
    beginRequest();
}

void HttpConnection::beginRequest() {
    const RequestParser::Head& head = parser_->head();
    auto request = std::make_shared<HttpRequest>();
    request->method = head.method;
    QByteArray rawPath, rawQuery;
    splitTarget(head.target, rawPath, rawQuery);
    request->path = QUrl::fromPercentEncoding(rawPath);
    request->segments = decodedPathSegments(rawPath);
    request->query = QUrlQuery(QString::fromLatin1(rawQuery));
    request->headers = head.headers;
    request->remoteAddress = socket_->peerAddress().toString();
    request->remotePort = socket_->peerPort();
    request->peerCertificate = socket_->peerCertificate();
    request->httpVersion = head.version;

    body_ = std::make_shared<RequestBody>();
    body_->declaredLength = head.contentLength;
    body_->expectsContinue = head.expectsContinue;
    body_->complete = parser_->messageDone();
    body_->connection = this;
    request->body = body_;
    std::weak_ptr<RequestBody> weakBody = body_;
    parser_->setBodySink([weakBody](const char* data, std::size_t size) {
        if (auto body = weakBody.lock()) {
            body->received.append(data, static_cast<qsizetype>(size));
        }
    });

    request_ = request;
    phase_ = Phase::handling;
    bodyWanted_ = false;
    continueSent_ = false;
    idleTimer_.stop();
    headerDeadline_.reset();
    if (!body_->complete) {
        bodyDeadline_ = clock_->callAfter(options_.bodyTimeoutMs, [this] { onBodyDeadline(); });
    }
    // Dispatched from the event loop, so that a handler that answers at once
    // does not re-enter the parsing that led to it.
    QPointer<HttpConnection> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, request] {
            if (self && self->request_ == request) {
                self->dispatch_(self, request);
            }
        },
        Qt::QueuedConnection);
}

void HttpConnection::deliverBody(qsizetype limit) {
    if (phase_ != Phase::handling || !body_ || body_->complete) {
        return;
    }
    bodyLimit_ = limit;
    bodyWanted_ = true;
    if (body_->expectsContinue && !continueSent_) {
        continueSent_ = true;
        send(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
    }
    input_ += readSocket();
    parseBody();
}

void HttpConnection::refuseBody() {
    if (body_) {
        body_->refused = true;
    }
    bodyWanted_ = false;
}

void HttpConnection::parseBody() {
    if (!body_ || body_->complete) {
        return;
    }
    const qsizetype before = body_->received.size();
    const RequestParser::Result result = parser_->feed(input_);
    if (result == RequestParser::Result::error) {
        body_->lost = true;
        body_->malformed = true;
        bodyWanted_ = false;
    } else if (result == RequestParser::Result::messageDone) {
        body_->complete = true;
        bodyWanted_ = false;
        bodyDeadline_.reset();
    } else if (body_->received.size() > bodyLimit_) {
        bodyWanted_ = false;
    }
    if (body_->received.size() != before || !bodyWanted_) {
        emit body_->progress();
    }
}

void HttpConnection::drainBody() {
    // Drops what is left of an unread body as far as it has already
    // arrived, so that the connection can serve the next request.
    if (!body_ || body_->complete || body_->refused || body_->lost) {
        return;
    }
    parser_->setBodySink({});
    input_ += readSocket();
    if (parser_->feed(input_) == RequestParser::Result::messageDone) {
        body_->complete = true;
    }
}

void HttpConnection::respond(const HttpResponse& response) {
    if (phase_ != Phase::handling || !request_) {
        return;
    }
    drainBody();
    // A refused body closes the connection even when it happened to arrive
    // whole: the client is told not to send it again on this connection.
    const bool closeAfter =
        !parser_->head().keepAlive || !body_->complete || body_->refused ||
        response.headers.value("connection").value_or(QByteArray()).toLower() == "close";
    send(serialiseHead(response, closeAfter));
    if (!request_->isHead()) {
        // Shared, not copied: the socket gets it a window at a time.
        outgoing_ = response.body;
        outgoingAt_ = 0;
        writeBody();
    }

    if (body_ && !body_->complete) {
        body_->lost = true;
        emit body_->progress();
    }
    body_.reset();
    request_.reset();
    bodyWanted_ = false;
    bodyDeadline_.reset();
    if (closeAfter) {
        startClosing(true);
        return;
    }
    parser_ = std::make_unique<RequestParser>();
    if (!bodyHandedOn()) {
        phase_ = Phase::writing;
        return;
    }
    waitForRequest();
    // A request that was sent behind this one may already be waiting.
    QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

QByteArray HttpConnection::serialiseHead(const HttpResponse& response, bool closeAfter) const {
    QByteArray out = QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(response.status) + ' ' +
                     reasonPhrase(response.status) + "\r\n";
    for (const HttpHeaders::Field& f : response.headers.fields()) {
        if (f.name == "content-length" || f.name == "connection") {
            continue;
        }
        out += f.name + ": " + f.value + "\r\n";
    }
    out += "content-length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += closeAfter ? QByteArrayLiteral("connection: close\r\n")
                      : QByteArrayLiteral("connection: keep-alive\r\n");
    out += "\r\n";
    return out;
}

void HttpConnection::failRequest(int status) {
    HttpResponse response;
    response.status = status;
    response.headers.set("content-type", "text/plain; charset=utf-8");
    response.body = reasonPhrase(status);
    send(serialiseHead(response, true) + response.body);
    startClosing(false);
}

void HttpConnection::send(const QByteArray& bytes) {
    unencrypted_ += bytes.size();
    socket_->write(bytes);
    armStallTimer();
}

qint64 HttpConnection::bufferedBytes() const {
    return unencrypted_ + socket_->encryptedBytesToWrite();
}

// Hands the socket as much of the body as the window has room for, so a
// client that reads slowly holds a window, not the whole reply. Each piece
// is a copy of its own: the socket keeps the byte array it is given (it
// does not copy it), and a piece that only pointed into the body would be
// read after the body is gone.
void HttpConnection::writeBody() {
    while (!bodyHandedOn() && phase_ != Phase::closed) {
        const qint64 room = options_.writeWindowBytes - bufferedBytes();
        if (room <= 0) {
            return;
        }
        const qsizetype n =
            static_cast<qsizetype>(std::min<qint64>(room, outgoing_.size() - outgoingAt_));
        send(outgoing_.sliced(outgoingAt_, n));
        outgoingAt_ += n;
    }
    if (bodyHandedOn()) {
        outgoing_.clear();
        outgoingAt_ = 0;
    }
}

// The TLS socket reports plain bytes as written once it has encrypted
// them, before it has moved their encrypted form to the TCP socket.
// Both are looked at from the event loop: they are emitted inside the
// socket's own writing.
void HttpConnection::onWritten(qint64 plainBytes) {
    unencrypted_ -= plainBytes;
    bytesMoved_ += plainBytes;
    QMetaObject::invokeMethod(this, &HttpConnection::continueWriting, Qt::QueuedConnection);
}

// The client has taken some of the reply: the kernel accepted bytes.
void HttpConnection::onEncryptedWritten() {
    lastWriteProgressMs_ = clock_->monotonicMs();
    QMetaObject::invokeMethod(this, &HttpConnection::continueWriting, Qt::QueuedConnection);
}

void HttpConnection::continueWriting() {
    if (phase_ == Phase::closed) {
        return;
    }
    writeBody();
    if (phase_ == Phase::writing && bodyHandedOn()) {
        waitForRequest();
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
    }
    armStallTimer();
    halfCloseWhenFlushed();
}

void HttpConnection::armStallTimer() {
    const bool waiting = !bodyHandedOn() || bufferedBytes() > 0;
    if (!waiting || phase_ == Phase::closed) {
        stallDeadline_.reset();
        return;
    }
    if (!stallDeadline_) {
        lastWriteProgressMs_ = clock_->monotonicMs();
        stallDeadline_ =
            clock_->callAfter(options_.writeStallTimeoutMs, [this] { onStallDeadline(); });
    }
}

// A reply that has waited a whole time-out without the client taking a
// byte of it ends the connection: a reader that stopped would otherwise
// hold its window, and its place, for as long as it likes.
void HttpConnection::onStallDeadline() {
    stallDeadline_.reset();
    const qint64 still = clock_->monotonicMs() - lastWriteProgressMs_;
    if (still < options_.writeStallTimeoutMs) {
        stallDeadline_ =
            clock_->callAfter(options_.writeStallTimeoutMs - still, [this] { onStallDeadline(); });
        return;
    }
    loggers::server().fine(
        QStringLiteral("Closing a connection whose client has stopped reading its reply, from ") +
        peerAddress());
    finish();
}

void HttpConnection::startClosing(bool drainBody) {
    phase_ = Phase::closing;
    idleTimer_.stop();
    headerDeadline_.reset();
    bodyDeadline_.reset();
    // A client that sends its whole body before it reads the reply (no
    // "Expect: 100-continue") would see the connection end while it is
    // still sending; so the rest of the body is read and dropped, up to a
    // limit and for the linger time, before our side closes.
    draining_ = drainBody && parser_->headerDone() && !parser_->messageDone();
    if (draining_) {
        parser_->setBodySink({});
        lingerTimer_.start();
        discardInput();
    }
    halfCloseWhenFlushed();
}

void HttpConnection::discardInput() {
    input_ += readSocket();
    if (!draining_) {
        input_.clear();
        return;
    }
    const qsizetype before = input_.size();
    const RequestParser::Result result = parser_->feed(input_);
    drained_ += before - input_.size();
    if (result == RequestParser::Result::messageDone || result == RequestParser::Result::error ||
        drained_ > kMaxDrainedBytes) {
        draining_ = false;
        input_.clear();
        lingerTimer_.stop();
        halfCloseWhenFlushed();
    }
}

void HttpConnection::halfCloseWhenFlushed() {
    if (phase_ != Phase::closing || halfClosed_ || draining_ || !bodyHandedOn()) {
        return;
    }
    // The TLS socket reports its plain bytes as written once it has
    // encrypted them; the encrypted bytes then wait in the TCP socket.
    if (unencrypted_ > 0 || socket_->encryptedBytesToWrite() > 0) {
        return;
    }
    // The reply is with the kernel. Closing now could make the kernel
    // answer the client's unread bytes with a reset that destroys the reply
    // on the way; so end only our direction and keep reading (and
    // dropping) until the client closes or the linger time is over.
    halfClosed_ = true;
    ::shutdown(static_cast<int>(socket_->socketDescriptor()), SHUT_WR);
    readSocket();
    lingerTimer_.start();
}

void HttpConnection::abort() {
    finish();
}

void HttpConnection::finish() {
    if (phase_ == Phase::closed) {
        return;
    }
    phase_ = Phase::closed;
    idleTimer_.stop();
    headerDeadline_.reset();
    bodyDeadline_.reset();
    stallDeadline_.reset();
    lingerTimer_.stop();
    outgoing_.clear();
    outgoingAt_ = 0;
    if (body_ && !body_->complete) {
        body_->lost = true;
        emit body_->progress();
    }
    if (body_) {
        emit body_->connectionClosed();
    }
    socket_->abort();
    deleteLater();
}

}  // namespace vf
