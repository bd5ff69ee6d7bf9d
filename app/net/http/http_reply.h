#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

#include "app/base/json_readers.h"
#include "app/net/http/http_types.h"

namespace vf {

// The largest request body a route reads.
inline constexpr qsizetype kMaxRequestBodyBytes = 65536;

// The body could not be read to its end: the client went away, sent a
// malformed body, stalled, or the bytes are not UTF-8.
class RequestBodyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The body arrived but is not well-formed (bad chunked framing, not UTF-8).
// The server answers it with 400 "Request body malformed"; a body that was
// malformed on the wire is also recognised by RequestBody::malformed when
// it is reported as a plain RequestBodyError.
class RequestBodyMalformed : public RequestBodyError {
  public:
    using RequestBodyError::RequestBodyError;
};

// A reply with content type application/json. With a message the body is
// {"message": message}, plus "code": code when a code is given.
HttpResponse jsonResponse(int status, const QString& message,
                          const std::optional<QString>& code = std::nullopt);
// A reply whose body is the given JSON value (usually a record's object).
HttpResponse jsonResponse(int status, const Json& body);
// A plain-text reply.
HttpResponse textResponse(int status, const QString& text);

// The request body as text, or none when it is larger than 65,536 bytes: a
// declared length over the limit is refused before anything is read, a
// streamed body as soon as it passes the limit. The rest of a refused body
// is never read; the connection closes after the reply. Throws
// RequestBodyError when the body cannot be read: the server answers 400
// when it is malformed (RequestBodyMalformed for bytes that are not strict
// UTF-8; RequestBody::malformed for broken chunked framing) and 500 when
// the client went away or stalled.
QCoro::Task<std::optional<QString>> readRequestBody(const HttpRequest& request);
// The same for raw bytes, with a limit of the caller's choice.
QCoro::Task<std::optional<QByteArray>> readRequestBodyBytes(const HttpRequest& request,
                                                            qsizetype limit = kMaxRequestBodyBytes);

// The IP address text of the connection's remote end.
QString remoteAddressOf(const HttpRequest& request);

// A fully decoded query value, or none when the key is absent.
std::optional<QString> queryValue(const HttpRequest& request, const QString& key);

}  // namespace vf
