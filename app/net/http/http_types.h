#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

namespace vf {

class HttpConnection;

// Header fields in arrival order; names are kept in lower case.
class HttpHeaders {
  public:
    struct Field {
        QByteArray name;
        QByteArray value;
        friend bool operator==(const Field&, const Field&) = default;
    };

    void add(const QByteArray& name, const QByteArray& value);
    // Replaces every field of that name.
    void set(const QByteArray& name, const QByteArray& value);
    std::optional<QByteArray> value(const QByteArray& name) const;
    bool contains(const QByteArray& name) const { return value(name).has_value(); }
    const QList<Field>& fields() const { return fields_; }

    friend bool operator==(const HttpHeaders&, const HttpHeaders&) = default;

  private:
    QList<Field> fields_;
};

// The body of one request as the connection delivers it. The request's
// handler reads it through readRequestBody; the connection feeds it only
// when asked, so an unread body is never buffered.
class RequestBody : public QObject {
    Q_OBJECT
  public:
    std::optional<quint64> declaredLength;  // Content-Length, when given
    bool expectsContinue = false;           // the client waits for "100 Continue"
    QByteArray received;                    // bytes delivered so far
    bool complete = false;                  // the whole body has been delivered
    bool lost = false;                      // the client went away, or the body was malformed
    bool malformed = false;                 // lost because the body was not well-formed
    bool refused = false;                   // a reader refused it; the rest is not read
    bool timedOut = false;                  // lost because it missed its deadline
    QPointer<HttpConnection> connection;

  signals:
    void progress();
    // The connection the request came on has closed: nobody reads a reply.
    void connectionClosed();
};

// One request, as a route handler sees it. It stays valid until the
// handler's task has ended, also when the client has gone meanwhile.
struct HttpRequest {
    QByteArray method;     // as sent, e.g. "GET"
    QString path;          // percent-decoded
    QStringList segments;  // the percent-decoded path segments, split at "/"
    QUrlQuery query;
    HttpHeaders headers;
    QHash<QString, QString> params;  // values of the route's <name> segments
    QString remoteAddress;
    quint16 remotePort = 0;
    QSslCertificate peerCertificate;  // the client's certificate, when it sent one
    int httpVersion = 11;
    std::shared_ptr<RequestBody> body;

    bool isHead() const { return method == "HEAD"; }
};

struct HttpResponse {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
};

using HttpHandler = std::function<QCoro::Task<HttpResponse>(const HttpRequest&)>;

}  // namespace vf
