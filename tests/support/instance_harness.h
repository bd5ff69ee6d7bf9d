#pragma once

#include <QHostAddress>
#include <QMap>
#include <QStringList>
#include <memory>

#include "app/base/app_container.h"
#include "app/identity/security_context.h"
#include "app/net/pairing/pair_approval.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/server/server_notifier.h"
#include "app/settings/key_value_store.h"
#include "tests/support/memory_store.h"
#include "tests/support/scripted_screens.h"

namespace vf::test {

// One application instance in this process: an in-memory settings store
// seeded with `settings` (store keys and values), the given identity, its
// server on `listenAddress` (127.0.0.1 unless told) and scripted screens.
// The pair route's wait is `pairWaitMs`.
struct Instance {
    MemoryStore* store = new MemoryStore;
    AppContainer container;
    std::shared_ptr<ScriptedScreens> screens;

    Instance(const StoredSecurityContext& identity, const QMap<QString, StoreValue>& settings = {},
             QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost),
             int pairWaitMs = 300000);

    ServerNotifier& server() { return container.read(serverProvider); }
    // Starts the server on a free port (or the given one); its port.
    int start(const QString& alias, int port = 0);
    const StoredSecurityContext& identity();
    // A client that presents this instance's certificate, or none.
    std::unique_ptr<PeerHttpClient> client(bool withCertificate = true);

  private:
    QHostAddress listenAddress_;
};

// A port that was free a moment ago on 127.0.0.1.
int freeLocalPort();

// The status and JSON body of a request, whatever the status (-1 when no
// reply arrived). The body's objects keep their keys in the order the peer
// wrote them (the client's own reading sorts them), so that a test sees
// the order a route writes.
struct Reply {
    int status = -1;
    std::optional<Json> json;
    QString message() const;
};
Reply fetchReply(QCoro::Task<PeerResponse> task, int timeoutMs = 30000);

}  // namespace vf::test
