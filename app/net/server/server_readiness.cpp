#include "app/net/server/server_readiness.h"

#include <QUrlQuery>
#include <memory>

#include "app/base/clock.h"
#include "app/identity/security_context.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/peers/wire_records.h"

namespace vf {

QCoro::Task<> awaitServerReady(QString fingerprint, int port, ReadinessOptions options) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("deviceId"), fingerprint);
    const QUrl target =
        urlWithQuery(apiRouteUrl(ApiRoute::info, QStringLiteral("127.0.0.1"), port), query);
    QString lastError = QStringLiteral("no attempt made");
    const std::shared_ptr<Clock> clock = systemClock();
    for (int attempt = 1; attempt <= options.attempts; ++attempt) {
        // A fresh plain client per attempt that accepts any certificate.
        std::unique_ptr<PeerHttpClient> client =
            createPeerHttpClient(options.connectTimeoutMs, StoredSecurityContext{}, nullptr);
        try {
            const PeerResponse response = co_await client->get(target);
            lastError = QStringLiteral("Unexpected HTTPS readiness response: ") +
                        QString::number(response.status);
        } catch (const PeerHttpError& e) {
            if (e.status() == 412) {
                co_return;
            }
            lastError = e.status() ? QStringLiteral("Unexpected HTTPS readiness response: ") +
                                         QString::number(*e.status())
                                   : QString::fromUtf8(e.what());
        } catch (const std::exception& e) {
            lastError = QString::fromUtf8(e.what());
        }
        client.reset();
        if (attempt < options.attempts) {
            co_await delayMilliseconds(*clock, options.delayMs);
        }
    }
    throw ServerReadinessError(QStringLiteral("HTTPS server did not become ready: ") + lastError,
                               target);
}

}  // namespace vf
