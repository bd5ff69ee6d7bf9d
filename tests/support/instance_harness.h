#pragma once

#include <QHostAddress>
#include <QMap>
#include <QStringList>
#include <memory>

#include "app/core/base/app_container.h"
#include "app/core/identity/security_context.h"
#include "app/core/settings/key_value_store.h"
#include "app/net/pairing/pair_approval.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/server/server_notifier.h"
#include "tests/support/memory_store.h"

namespace vf::test {

// Pairing screens whose user answers as scripted. Like the real
// pairing-request page, approving stores the pending record before it
// answers yes. Every snack bar text is kept.
class ScriptedScreens : public PairingScreens {
  public:
    enum class Answer { Approve, Decline, Silent };

    explicit ScriptedScreens(AppContainer& container) : container_(container) {}

    Answer answer = Answer::Approve;
    bool stackAvailable = true;
    bool confirmAnswer = true;
    QList<FavoriteDevice> requests;  // every page opened, with its record
    QStringList infos, errors;
    int windowForwarded = 0;
    int confirmations = 0;

    bool screenStackAvailable() const override { return stackAvailable; }
    QCoro::Task<> bringWindowForward() override;
    void openPairRequestPage(const FavoriteDevice& pending) override;
    QCoro::Task<bool> confirmPairing(QString title, QString text, QString button) override;
    void showInfoSnackBar(const QString& text) override { infos << text; }
    void showErrorSnackBar(const QString& text) override { errors << text; }

  private:
    AppContainer& container_;
};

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
// reply arrived).
struct Reply {
    int status = -1;
    std::optional<Json> json;
    QString message() const;
};
Reply fetchReply(QCoro::Task<PeerResponse> task, int timeoutMs = 30000);

}  // namespace vf::test
