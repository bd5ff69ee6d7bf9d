#include "app/desktop/single_instance.h"

#include <QTimer>
#include <QUrlQuery>
#include <memory>

#include "app/base/logging.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/peers/wire_records.h"

namespace vf {

QCoro::Task<bool> handOffToRunningInstance(StoredSecurityContext identity, int port, QString token,
                                           int boundMs) {
    const QString host = QStringLiteral("127.0.0.1");
    auto pins = std::make_shared<PeerCertificatePins>();
    pins->expectPeerFingerprint(identity.certificateHash, host, port);
    std::unique_ptr<PeerHttpClient> client =
        createPeerHttpClient(kHandOffConnectTimeoutMs, identity, pins);

    QUrl url(apiRouteUrl(ApiRoute::show, host, port));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), token);
    url.setQuery(query);
    PeerRequest request = PeerRequest::post(url);
    request.cancel = std::make_shared<CancelToken>();

    // The whole exchange is bounded, also against a listener that accepts
    // and never answers.
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    const std::shared_ptr<CancelToken> cancel = request.cancel;
    QObject::connect(&bound, &QTimer::timeout, [cancel] { cancel->cancel(); });
    bound.start(boundMs);
    try {
        const PeerResponse response = co_await client->send(std::move(request));
        co_return response.status >= 200 && response.status <= 299;
    } catch (const std::exception& e) {
        loggers::init().fine(QStringLiteral("No running instance took over: ") +
                             QString::fromUtf8(e.what()));
    }
    co_return false;
}

}  // namespace vf
