/*
 * Asks a peer who it is, by a GET of its info or a POST of a hello, and turns the reply into a
 * Device. Both paths announce the expected fingerprint to the pins, run the exchange under a
 * deadline, parse the body with describedDevice and let acceptReply compare fingerprints. Failures
 * come back as an empty result: info failures go to the fine log, hello failures to the network
 * log. Since the client can be destroyed during the exchange, both coroutines hold the alive flag
 * and the clock themselves and test the flag before touching members again.
 */
#include "app/net/discovery/peer_probe_client.h"

#include <QUrlQuery>

#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/base/network_log.h"
#include "app/identity/security_identity.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/net/peers/peer_http_clients.h"
#include "app/net/server/server_notifier.h"
#include "app/settings/security_context_notifier.h"
#include "app/settings/settings_notifier.h"

namespace vf {

// Only a JSON object that reads as a register record counts; a missing body, an array or a field
// that raises RecordReadError gives none. Other exceptions pass on to the caller's own handler.
std::optional<RegisterDto> describedDevice(const PeerResponse& response) {
    if (!response.json || !response.json->is_object()) {
        return std::nullopt;
    }
    try {
        return RegisterDto::fromJson(*response.json);
    } catch (const RecordReadError&) {
        return std::nullopt;
    }
}

namespace {

// Cancels one exchange when its deadline has passed.
struct ExchangeDeadline {
    // Must stay declared before the timer, whose initializer copies this pointer. The callback
    // owns its copy, so it never depends on this struct still existing.
    std::shared_ptr<CancelToken> cancel = std::make_shared<CancelToken>();
    std::unique_ptr<Timer> timer;

    explicit ExchangeDeadline(Clock& clock)
        : timer(clock.callAfter(PeerProbeClient::kExchangeDeadlineMs,
                                [token = cancel] { token->cancel(); })) {}
    // Within this code only the timer callback cancels the token, so a cancelled token means that
    // the time ran out.
    bool passed() const { return cancel->isCancelled(); }
    static QString text() {
        return QStringLiteral("No whole reply within %1 ms")
            .arg(PeerProbeClient::kExchangeDeadlineMs);
    }
};

}  // namespace

PeerProbeClient::PeerProbeClient(Parts parts, PeerHttpClient& httpClient, DeviceInfo deviceInfo,
                                 QString certificateHash, std::shared_ptr<Clock> clock)
    : parts_(std::move(parts)),
      httpClient_(httpClient),
      deviceInfo_(std::move(deviceInfo)),
      certificateHash_(std::move(certificateHash)),
      clock_(std::move(clock)) {}

// Coroutines still waiting for a reply hold their own pointer to this flag and see from it that
// the members are gone.
PeerProbeClient::~PeerProbeClient() {
    *alive_ = false;
}

const ServerState* PeerProbeClient::runningServer() const {
    return parts_.runningServer ? parts_.runningServer() : nullptr;
}

RegisterDto PeerProbeClient::ownRegisterDto() const {
    const SettingsState& settings = parts_.settings->state();
    // A running server's alias and port take precedence over the settings, so that peers are told
    // where this device really listens; the settings serve only while no server runs.
    const ServerState* server = runningServer();
    const QString alias = server ? server->alias : settings.deviceName;
    const int port = server ? server->port : settings.port;
    return ownRegisterDtoOf(deviceInfo_, alias, certificateHash_, port);
}

void PeerProbeClient::log(const QString& text) const {
    parts_.networkLog->appendNetworkLog(text);
}

std::optional<Device> PeerProbeClient::acceptReply(const RegisterDto& reply,
                                                   const QString& observed, const QString& ip,
                                                   int port,
                                                   const std::optional<QString>& expected) const {
    // First the fingerprint the reply claims is held against the expected one, ignoring case; then
    // the pins compare that claim with the fingerprint observed on the connection. Without an
    // expectation only the second check applies.
    if (expected && expected->compare(reply.fingerprint, Qt::CaseInsensitive) != 0) {
        log(QStringLiteral("[TCP] Device fingerprint mismatch from ") + ip +
            QStringLiteral(": expected ") + sanitizeLogText(*expected) + QStringLiteral(", got ") +
            sanitizeLogText(reply.fingerprint));
        return std::nullopt;
    }
    if (!parts_.pins->checkObservedFingerprint(ip, observed, reply.fingerprint)) {
        return std::nullopt;
    }
    // Address and port are the ones that were contacted, not values taken from the reply.
    return deviceFromRegisterDto(reply, ip, port);
}

QCoro::Task<std::optional<Device>> PeerProbeClient::fetchPeerInfo(
    bool announce, QString ip, int port, std::optional<QString> expectedFingerprint) {
    const QString url = apiRouteUrl(ApiRoute::info, ip, port);
    // Set before the request goes out, so that the expectation is in place by the time the
    // connection is made.
    if (expectedFingerprint) {
        parts_.pins->expectPeerFingerprint(*expectedFingerprint, ip, port);
    }
    QUrlQuery query;
    // Sends this device's own fingerprint; a server that finds its own there answers 412, which
    // isOwnServerReachable relies on.
    query.addQueryItem(QStringLiteral("deviceId"), certificateHash_);
    if (announce) {
        query.addQueryItem(QStringLiteral("announce"), QStringLiteral("true"));
        // Without a running server the announcement carries no port.
        if (const ServerState* own = runningServer()) {
            query.addQueryItem(QStringLiteral("port"), QString::number(own->port));
        }
    }
    std::optional<RegisterDto> reply;
    QString observed;
    // The request can end after this client went (the discovery that owns
    // it was torn down meanwhile): what it needs afterwards is held here.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<Clock> clock = clock_;
    // The deadline takes the clock by reference, so the local shared pointer has to be declared
    // before it; locals are destroyed in reverse order, and the clock thus outlasts the timer.
    const ExchangeDeadline deadline(*clock);
    try {
        const QUrl target = urlWithQuery(url, query);
        const PeerResponse response = co_await httpClient_.get(target, deadline.cancel);
        reply = describedDevice(response);
        observed = response.peerFingerprint;
    } catch (const std::exception& e) {
        if (!*alive) {
            co_return std::nullopt;
        }
        // Many scanned addresses have no peer behind them, so a failure here is logged at fine
        // level only and stays out of the network log.
        loggers::nearbyDevices().fine(
            QStringLiteral("No info from ") + ip + QStringLiteral(": ") +
            (deadline.passed() ? ExchangeDeadline::text() : QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
    // acceptReply uses the pins and the network log, both members, so the flag must be tested
    // first.
    if (!*alive || !reply) {
        co_return std::nullopt;
    }
    co_return acceptReply(*reply, observed, ip, port, expectedFingerprint);
}

QCoro::Task<std::optional<Device>> PeerProbeClient::sendHello(
    std::optional<QString> expectedFingerprint, QString ip, int port) {
    const QUrl url(apiRouteUrl(ApiRoute::hello, ip, port));
    if (expectedFingerprint) {
        parts_.pins->expectPeerFingerprint(*expectedFingerprint, ip, port);
    }
    const QString endpoint = ip + QStringLiteral(":") + QString::number(port);
    log(QStringLiteral("[TCP] Sending /HELLO to ") + endpoint);
    QString failure;
    std::optional<RegisterDto> reply;
    QString observed;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<Clock> clock = clock_;
    const ExchangeDeadline deadline(*clock);
    try {
        // Built inside the try block, so an error while describing this device is reported as a
        // failed hello as well.
        const Json body = ownRegisterDto().toJson();
        const PeerResponse response = co_await httpClient_.postJson(url, body, deadline.cancel);
        reply = describedDevice(response);
        observed = response.peerFingerprint;
        // A reply that arrives but cannot be read raises no exception, so the reason for the log
        // line below is set here.
        if (!reply) {
            failure = QStringLiteral("The reply is not a device description");
        }
    } catch (const std::exception& e) {
        // When the deadline cancelled the exchange, its own text replaces the message of the error
        // that the cancellation caused.
        failure = deadline.passed() ? ExchangeDeadline::text() : QString::fromUtf8(e.what());
    }
    // Comes before both outcomes, because logging a failure needs members just as accepting a
    // reply does.
    if (!*alive) {
        co_return std::nullopt;
    }
    if (!reply) {
        log(QStringLiteral("[TCP] Failed /HELLO to ") + endpoint + QStringLiteral(": ") + failure);
        co_return std::nullopt;
    }
    co_return acceptReply(*reply, observed, ip, port, expectedFingerprint);
}

}  // namespace vf
