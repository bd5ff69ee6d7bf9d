#include "app/net/netstate/network_info_notifier.h"

#include <QPointer>

#include "app/base/logging.h"
#include "app/net/netstate/host_network_interfaces.h"
#include "app/net/netstate/rtnetlink_connectivity_monitor.h"

namespace vf {

SystemNetworkStatePlatform::SystemNetworkStatePlatform() = default;
SystemNetworkStatePlatform::~SystemNetworkStatePlatform() = default;

QCoro::Task<std::optional<QString>> SystemNetworkStatePlatform::wifiIpv4Address() {
    co_return std::nullopt;
}

QCoro::Task<QList<InterfaceAddress>> SystemNetworkStatePlatform::interfaceAddresses() {
    co_return co_await getHostNetworkInterfaces();
}

void SystemNetworkStatePlatform::watchConnectivity(std::function<void()> onChange) {
    monitor_ = std::make_unique<RtnetlinkConnectivityMonitor>();
    QObject::connect(monitor_.get(), &RtnetlinkConnectivityMonitor::changed, monitor_.get(),
                     std::move(onChange));
}

QCoro::Task<LocalAddressSelection> selectLocalAddresses(
    std::shared_ptr<NetworkStatePlatform> platform) {
    std::optional<QString> wifi;
    try {
        wifi = co_await platform->wifiIpv4Address();
    } catch (const std::exception& e) {
        loggers::networkInfo().warning(QStringLiteral("Failed to get wifi IP"),
                                       QString::fromUtf8(e.what()));
    }
    QList<InterfaceAddress> records;
    try {
        records = co_await platform->interfaceAddresses();
    } catch (const std::exception& e) {
        loggers::networkInfo().log(LogLevel::info,
                                   QStringLiteral("Failed to get network interfaces"),
                                   QString::fromUtf8(e.what()));
    }
    LocalAddressSelection selection = selectAddresses(wifi, records);
    if (!selection.ignored.isEmpty()) {
        QStringList texts;
        for (const InterfaceAddress& ignored : selection.ignored) {
            texts.append(ignored.toString());
        }
        loggers::networkInfo().info(QStringLiteral("Ignoring automatic legacy scan addresses: ") +
                                    addressListText(texts));
    }
    co_return selection;
}

NetworkInfoNotifier::NetworkInfoNotifier(std::shared_ptr<NetworkStatePlatform> platform,
                                         QObject* parent)
    : QObject(parent), platform_(std::move(platform)) {
    debounce_.setSingleShot(true);
    debounce_.setTimerType(Qt::PreciseTimer);
    debounce_.setInterval(kConnectivityDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, [this] { refreshNetworkState(); });
}

QCoro::Task<> NetworkInfoNotifier::initNetworkState() {
    watchConnectivity();
    co_await refreshNetworkState();
}

void NetworkInfoNotifier::watchConnectivity() {
    if (watching_) {
        return;
    }
    watching_ = true;
    // Every notification restarts the timer: one refresh after the last of a burst.
    platform_->watchConnectivity([self = QPointer<NetworkInfoNotifier>(this)] {
        if (self) {
            self->debounce_.start();
        }
    });
}

QCoro::Task<> NetworkInfoNotifier::refreshNetworkState() {
    QPointer<NetworkInfoNotifier> self(this);
    const quint64 generation = ++refreshesStarted_;
    // The frame keeps its own reference, so the platform outlives the wait.
    const LocalAddressSelection selection = co_await selectLocalAddresses(platform_);
    if (!self || generation < newestPublished_) {
        co_return;  // gone, or a newer refresh has published already
    }
    newestPublished_ = generation;
    legacyScanAddresses_ = selection.legacyScan;
    loggers::networkInfo().info(
        QStringLiteral("Network state: ") + addressListText(selection.localIps) +
        QStringLiteral(", legacy scan: ") + addressListText(selection.legacyScan));
    if (state_.initialized && state_.localIps == selection.localIps) {
        co_return;
    }
    state_ = NetworkState{selection.localIps, true};
    emit changed();
}

const Provider<NetworkInfoNotifier> networkStateProvider{
    "networkStateProvider", [](AppContainer&) {
        auto notifier =
            std::make_shared<NetworkInfoNotifier>(std::make_shared<SystemNetworkStatePlatform>());
        notifier->initNetworkState();  // runs on; the first state follows when it ends
        return notifier;
    }};

}  // namespace vf
