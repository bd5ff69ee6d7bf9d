#include "tests/support/loopback_https_server.h"

#include <QHostAddress>

namespace vf::test {

LoopbackHttpsServer::LoopbackHttpsServer(Router router, const StoredSecurityContext& identity,
                                         HttpServer::Options options)
    : server_(std::make_unique<HttpServer>(std::move(router), identity, options)) {
    server_->listen(QHostAddress::LocalHost, 0);
}

QUrl LoopbackHttpsServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:") + QString::number(port()) + path);
}

}  // namespace vf::test
