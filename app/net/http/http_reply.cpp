#include "app/net/http/http_reply.h"

#include <QStringDecoder>
#include <chrono>

#include "app/base/logging.h"
#include "app/base/signal_wait.h"
#include "app/net/http/http_connection.h"

namespace vf {

HttpResponse jsonResponse(int status, const QString& message, const std::optional<QString>& code) {
    Json body = Json::object();
    body["message"] = message.toStdString();
    if (code) {
        body["code"] = code->toStdString();
    }
    return jsonResponse(status, body);
}

HttpResponse jsonResponse(int status, const Json& body) {
    HttpResponse r;
    r.status = status;
    r.headers.set("content-type", "application/json");
    r.body = jsonBytes(body);
    return r;
}

HttpResponse textResponse(int status, const QString& text) {
    HttpResponse r;
    r.status = status;
    r.headers.set("content-type", "text/plain; charset=utf-8");
    r.body = text.toUtf8();
    return r;
}

namespace {

void refuse(RequestBody& body) {
    body.refused = true;
    if (HttpConnection* c = body.connection.data()) {
        c->refuseBody();
    }
}

}  // namespace

QCoro::Task<std::optional<QByteArray>> readRequestBodyBytes(const HttpRequest& request,
                                                            qsizetype limit) {
    // Held here, so the body outlives a connection that goes away meanwhile.
    std::shared_ptr<RequestBody> body = request.body;
    if (!body) {
        co_return QByteArray();
    }
    if (body->declaredLength && *body->declaredLength > static_cast<quint64>(limit)) {
        loggers::server().fine(QStringLiteral("Refused a request body of ") +
                               QString::number(*body->declaredLength) +
                               QStringLiteral(" bytes without reading it"));
        refuse(*body);
        co_return std::nullopt;
    }
    if (!body->complete) {
        if (HttpConnection* c = body->connection.data()) {
            c->deliverBody(limit);
        }
    }
    while (true) {
        if (body->received.size() > limit) {
            loggers::server().fine(QStringLiteral("Refused a request body after ") +
                                   QString::number(body->received.size()) +
                                   QStringLiteral(" bytes, over the limit of ") +
                                   QString::number(limit));
            refuse(*body);
            co_return std::nullopt;
        }
        if (body->complete) {
            break;
        }
        HttpConnection* connection = body->connection.data();
        if (body->lost || !connection || connection->isClosed()) {
            throw RequestBodyError("The request body could not be read to its end");
        }
        const std::chrono::milliseconds wait(connection->idleTimeoutMs());
        const bool progressed = co_await waitForSignal(body.get(), &RequestBody::progress, wait);
        if (!progressed) {
            throw RequestBodyError("Timed out reading the request body");
        }
    }
    // A copy: QCoro moves from an lvalue given to co_return, and the body
    // stays readable.
    co_return QByteArray(body->received);
}

QCoro::Task<std::optional<QString>> readRequestBody(const HttpRequest& request) {
    const std::optional<QByteArray> bytes = co_await readRequestBodyBytes(request);
    if (!bytes) {
        co_return std::nullopt;
    }
    // Stateless: a sequence cut off at the end is an error too. A leading
    // byte-order mark is kept as text, not skipped.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError()) {
        throw RequestBodyMalformed("The request body is not valid UTF-8");
    }
    co_return text;
}

QString remoteAddressOf(const HttpRequest& request) {
    return request.remoteAddress;
}

std::optional<QString> queryValue(const HttpRequest& request, const QString& key) {
    if (!request.query.hasQueryItem(key)) {
        return std::nullopt;
    }
    return request.query.queryItemValue(key, QUrl::FullyDecoded);
}

}  // namespace vf
