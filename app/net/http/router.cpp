#include "app/net/http/router.h"

#include <QUrl>

namespace vf {

namespace {

bool isParam(const QString& segment) {
    return segment.size() > 2 && segment.startsWith(QLatin1Char('<')) &&
           segment.endsWith(QLatin1Char('>'));
}

}  // namespace

void Router::add(const QByteArray& method, const QString& pattern, HttpHandler handler) {
    routes_.append(Route{method, pattern.split(QLatin1Char('/')), std::move(handler)});
}

std::optional<Router::Match> Router::match(const QByteArray& method,
                                           const QStringList& segments) const {
    const QByteArray routeMethod = method == "HEAD" ? QByteArray("GET") : method;
    for (const Route& route : routes_) {
        if (route.method != routeMethod || route.segments.size() != segments.size()) {
            continue;
        }
        QHash<QString, QString> params;
        bool matches = true;
        for (qsizetype i = 0; i < segments.size() && matches; ++i) {
            const QString& want = route.segments[i];
            if (isParam(want)) {
                matches = !segments[i].isEmpty();
                params.insert(want.mid(1, want.size() - 2), segments[i]);
            } else {
                matches = want == segments[i];
            }
        }
        if (matches) {
            return Match{route.handler, std::move(params)};
        }
    }
    return std::nullopt;
}

QStringList decodedPathSegments(const QByteArray& rawPath) {
    QStringList segments;
    for (const QByteArray& raw : rawPath.split('/')) {
        segments << QUrl::fromPercentEncoding(raw);
    }
    return segments;
}

}  // namespace vf
