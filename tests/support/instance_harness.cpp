#include "tests/support/instance_harness.h"

#include <QTcpServer>

#include "app/base/device_info.h"
#include "app/identity/security_identity.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/settings/persistence_service.h"
#include "app/settings/security_context_notifier.h"
#include "tests/support/locale_hooks.h"
#include "tests/support/test_helpers.h"

namespace vf::test {

Instance::Instance(const StoredSecurityContext& identity, const QMap<QString, StoreValue>& settings,
                   QHostAddress listenAddress, int pairWaitMs)
    : listenAddress_(std::move(listenAddress)) {
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        store->put(it.key(), it.value());
    }
    container.override(persistenceProvider, std::make_shared<PersistenceService>(
                                                std::unique_ptr<KeyValueStore>(store), noLocale()));
    container.override(deviceRawInfoProvider, std::make_shared<DeviceInfo>(loadDeviceRawInfo()));
    container.override(securityContextProvider,
                       std::make_shared<SecurityContextNotifier>(identity));
    screens = std::make_shared<ScriptedScreens>(container);
    container.override(appScreensProvider, std::shared_ptr<AppScreens>(screens));
    auto timing = std::make_shared<PairRouteTiming>();
    timing->answerWait = std::chrono::milliseconds(pairWaitMs);
    container.override(pairRouteTimingProvider, timing);
}

const StoredSecurityContext& Instance::identity() {
    return container.read(securityContextProvider).state();
}

int Instance::start(const QString& alias, int port) {
    ServerNotifier& s = server();
    s.setListenAddress(listenAddress_);
    const auto state = runTask(s.startServerOnPort(alias, port ? port : freeLocalPort()));
    return state ? state->port : -1;
}

std::unique_ptr<PeerHttpClient> Instance::client(bool withCertificate) {
    const StoredSecurityContext none;
    return createPeerHttpClient(2000, withCertificate ? identity() : none, nullptr, 10000);
}

int freeLocalPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString Reply::message() const {
    if (json && json->is_object() && json->contains("message")) {
        return QString::fromStdString((*json)["message"].get<std::string>());
    }
    return {};
}

namespace {

// The reply's JSON with its keys in the written order.
std::optional<Json> inWrittenOrder(const PeerResponse& response) {
    if (!response.json) {
        return std::nullopt;
    }
    return Json::parse(response.body.constBegin(), response.body.constEnd());
}

}  // namespace

Reply fetchReply(QCoro::Task<PeerResponse> task, int timeoutMs) {
    Reply reply;
    try {
        const PeerResponse r = runTask(std::move(task), timeoutMs);
        reply.status = r.status;
        reply.json = inWrittenOrder(r);
    } catch (const PeerHttpError& e) {
        if (e.response()) {
            reply.status = e.response()->status;
            reply.json = inWrittenOrder(*e.response());
        }
    }
    return reply;
}

}  // namespace vf::test
