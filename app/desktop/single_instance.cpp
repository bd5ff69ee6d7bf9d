#include "app/desktop/single_instance.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <chrono>
#include <memory>

#include "app/base/logging.h"
#include "app/base/signal_wait.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/peers/wire_records.h"

namespace vf {

namespace {

// Whether anything accepts connections on that port of this machine. A
// refused port means no instance runs, and the HTTPS client (its TLS set-up
// and certificates) is not made on the way to the first window.
QCoro::Task<bool> somethingListensOn(int port, int boundMs) {
    QTcpSocket socket;
    SignalWait wait{std::chrono::milliseconds(boundMs)};
    wait.endOn(&socket, &QAbstractSocket::connected);
    wait.endOn(&socket, &QAbstractSocket::errorOccurred);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    co_await wait.ended();
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    co_return connected;
}

}  // namespace

QCoro::Task<bool> handOffToRunningInstance(StoredSecurityContext identity, int port, QString token,
                                           int boundMs) {
    QElapsedTimer clock;
    clock.start();
    if (!co_await somethingListensOn(port, std::min(boundMs, kHandOffConnectTimeoutMs))) {
        loggers::init().fine(QStringLiteral("No running instance took over: nothing listens on "
                                            "port ") +
                             QString::number(port));
        co_return false;
    }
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
    // The whole hand-off keeps within the bound, the check above included.
    bound.start(int(std::max<qint64>(1, boundMs - clock.elapsed())));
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
