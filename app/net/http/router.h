#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/net/http/http_types.h"

namespace vf {

// Routes requests by method and path. A pattern is a path whose segments
// match exactly or, written as <name>, match any non-empty segment and hand
// its value to the handler as params[name]. Routes are tried in the order
// they were added; a GET route also answers HEAD.
class Router {
  public:
    struct Match {
        HttpHandler handler;
        QHash<QString, QString> params;
    };

    void add(const QByteArray& method, const QString& pattern, HttpHandler handler);
    void get(const QString& pattern, HttpHandler handler) {
        add("GET", pattern, std::move(handler));
    }
    void post(const QString& pattern, HttpHandler handler) {
        add("POST", pattern, std::move(handler));
    }

    // `segments` as HttpRequest::segments has them.
    std::optional<Match> match(const QByteArray& method, const QStringList& segments) const;

  private:
    struct Route {
        QByteArray method;
        QStringList segments;
        HttpHandler handler;
    };
    QList<Route> routes_;
};

// The segments of a raw (still percent-encoded) path, each decoded.
QStringList decodedPathSegments(const QByteArray& rawPath);

}  // namespace vf
