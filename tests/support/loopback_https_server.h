#pragma once

#include <QUrl>
#include <memory>

#include "app/identity/security_context.h"
#include "app/net/http/http_server.h"
#include "app/net/http/router.h"

namespace vf::test {

// An HTTPS server on 127.0.0.1 with the given identity, listening on a free
// port from construction on; it stops with the object.
class LoopbackHttpsServer {
  public:
    LoopbackHttpsServer(Router router, const StoredSecurityContext& identity,
                        HttpServer::Options options = {});

    HttpServer& http() const { return *server_; }
    quint16 port() const { return server_->port(); }
    // https://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;

  private:
    std::unique_ptr<HttpServer> server_;
};

}  // namespace vf::test
