#include "app/net/pairing/pairing.h"

#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/net/discovery/this_device.h"
#include "app/net/pairing/pair_approval.h"
#include "app/net/pairing/pairing_logger.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/net/peers/peer_http_clients.h"

namespace vf {

PairingNotifier::PairingNotifier(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {}

void PairingNotifier::setInFlight(bool on) {
    if (inFlight_ != on) {
        inFlight_ = on;
        emit changed();
    }
}

namespace {

// The peer as pairing lines name it: its alias, made safe for a log line,
// between double quotes, and its address.
QString peerForLog(const Device& device) {
    return QLatin1Char('"') + sanitizeLogText(device.alias) + QStringLiteral("\" (") + device.ip +
           QLatin1Char(')');
}

FavoriteDevice newRecordFor(const Device& device, const std::optional<FavoriteDevice>& known) {
    FavoriteDevice record;
    record.id = newPairedDeviceId();
    record.fingerprint = device.fingerprint;
    record.ip = device.ip;
    record.port = device.port;
    record.deviceType = device.deviceType;
    record.deviceModel = device.deviceModel;
    record.alias = known ? known->alias : device.alias;
    if (known) {
        record.keepLocalChoicesOf(*known);
    }
    return record;
}

}  // namespace

QCoro::Task<> PairingNotifier::requestPairing(Device device, bool confirm) {
    if (inFlight_) {
        co_return;
    }
    const ViewContext& view = parts_.view;
    if (confirm && view.isAvailable()) {
        bool confirmed = false;
        if (parts_.confirm) {
            QCoro::Task<bool> asking = parts_.confirm(device);
            confirmed = co_await std::move(asking);
        }
        if (!confirmed) {
            co_return;
        }
    }
    FavoriteDevicesNotifier& paired = *parts_.paired;
    const FavoriteDevice record =
        newRecordFor(device, paired.findByFingerprint(device.fingerprint));
    const QString name = record.displayName();
    PairDto body;
    const Device& self = parts_.thisDevice->state();
    body.info = ownRegisterDtoOf(*parts_.deviceInfo, self.alias, self.fingerprint, self.port);
    body.pairId = record.id;

    parts_.pins->expectPeerFingerprint(device.fingerprint, device.ip, device.port);
    setInFlight(true);
    std::exception_ptr failure;
    try {
        if (view.isAvailable()) {
            emit notice(PairingNotice::requestSent, name, 0);
        }
        const QUrl url(deviceApiRouteUrl(ApiRoute::pair, device));
        const Json json = body.toJson();
        const PeerResponse response = co_await parts_.clients->pairing().postJson(url, json);
        if (response.body.isEmpty()) {
            throw PairingResponseError("The pairing response was empty.");
        }
        if (!response.json || !response.json->is_object()) {
            throw PairingResponseError("The pairing response is not a JSON object.");
        }
        const PairDto reply = PairDto::fromJson(*response.json);
        if (reply.info.fingerprint.toLower() != device.fingerprint.toLower()) {
            throw PairingResponseError("The pairing fingerprint did not match.");
        }
        FavoriteDevice stored = record;
        stored.pairId = reply.pairId;
        co_await paired.addFavoriteDevice(stored);
        loggers::pairing().info(QStringLiteral("Paired with ") + peerForLog(device));
        if (view.isAvailable()) {
            emit notice(PairingNotice::paired, name, 0);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            co_await reportFailure(device, name, failure);
        } catch (...) {
            setInFlight(false);
            throw;
        }
    }
    setInFlight(false);
}

QCoro::Task<> PairingNotifier::reportFailure(const Device& device, const QString& name,
                                             std::exception_ptr error) {
    bool requestError = false;
    bool unreachable = false;
    std::optional<int> status;
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const PeerHttpError& e) {
        // A success status whose body does not decode is an unreadable
        // reply, not a failed request.
        const bool unreadableReply = e.kind() == PeerHttpErrorKind::other && e.response() &&
                                     e.response()->status >= 200 && e.response()->status <= 299;
        requestError = !unreadableReply;
        unreachable = e.isUnreachable();
        status = e.status();
        message = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    // A refusal the peer gave on purpose is logged by what it means; any
    // other failure with its error's text.
    QString outcome = QStringLiteral(" failed: ") + sanitizeLogText(message);
    if (requestError && status == 403) {
        outcome = QStringLiteral(" declined");
    } else if (requestError && status == 409) {
        outcome = QStringLiteral(" refused: the device is answering another pairing request");
    } else if (requestError && status == 429) {
        outcome = QStringLiteral(" refused: too many pairing requests, wait before asking again");
    }
    loggers::pairing().info(QStringLiteral("Pairing with ") + peerForLog(device) + outcome);
    const ViewContext& view = parts_.view;
    if (!view.isAvailable()) {
        co_return;
    }
    if (!requestError) {
        emit notice(PairingNotice::invalidResponse, name, 0);
    } else if (status == 403 || status == 429) {
        // A peer answers 429 only to an address whose last request ended
        // without approval, while it may not ask again: its request never
        // reached the other screen, and it is told so as a refusal, not as
        // a wait for an answer that will not come.
        emit notice(PairingNotice::declined, name, 0);
    } else if (status == 409) {
        emit notice(PairingNotice::busy, name, 0);
    } else if (unreachable) {
        NearbyDevicesNotifier& registry = *parts_.registry;
        const bool answered = co_await registry.recheckDevice(device);
        if (!view.isAvailable()) {
            co_return;
        }
        emit notice(answered ? PairingNotice::failed : PairingNotice::deviceOffline, name, 0);
    } else {
        emit notice(PairingNotice::failedWithStatus, name, status.value_or(-1));
    }
}

}  // namespace vf
