#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "app/base/app_container.h"
#include "app/net/netstate/network_state.h"

namespace vf {

class RtnetlinkConnectivityMonitor;

// What the network state reads from the platform.
class NetworkStatePlatform {
  public:
    virtual ~NetworkStatePlatform() = default;
    // The current Wi-Fi IPv4 address; none where the platform has no such query.
    virtual QCoro::Task<std::optional<QString>> wifiIpv4Address() = 0;
    // The interface records (the host's list, or the platform's listing).
    virtual QCoro::Task<QList<InterfaceAddress>> interfaceAddresses() = 0;
    // Subscribes to connectivity changes; called at most once.
    virtual void watchConnectivity(std::function<void()> onChange) = 0;
};

// Linux: no Wi-Fi address query, the interface records from the host
// channel (with the system's listing as fallback), connectivity changes
// from rtnetlink.
class SystemNetworkStatePlatform : public NetworkStatePlatform {
  public:
    SystemNetworkStatePlatform();
    ~SystemNetworkStatePlatform() override;
    QCoro::Task<std::optional<QString>> wifiIpv4Address() override;
    QCoro::Task<QList<InterfaceAddress>> interfaceAddresses() override;
    void watchConnectivity(std::function<void()> onChange) override;

  private:
    std::unique_ptr<RtnetlinkConnectivityMonitor> monitor_;
};

// One address selection: the Wi-Fi address and the interface records from
// the platform (a failure of either is logged and counts as none), then
// `selectAddresses`. Logs the private addresses left out of the legacy scan.
QCoro::Task<LocalAddressSelection> selectLocalAddresses(
    std::shared_ptr<NetworkStatePlatform> platform);

// Holds the current NetworkState and the legacy-scan addresses. Refreshes
// on `initNetworkState` and 400 ms after the last connectivity change.
// Refreshes may overlap; each one's result is published only when no newer
// refresh has published already, so an older one that ends last never
// overwrites a newer one.
class NetworkInfoNotifier : public QObject {
    Q_OBJECT
  public:
    static constexpr int kConnectivityDebounceMs = 400;

    explicit NetworkInfoNotifier(std::shared_ptr<NetworkStatePlatform> platform,
                                 QObject* parent = nullptr);

    const NetworkState& state() const { return state_; }
    // The addresses whose /24 networks the smart scan may walk; replaced by
    // every published refresh, also when the state stays the same.
    const QStringList& legacyScanAddresses() const { return legacyScanAddresses_; }

    // Subscribes to connectivity changes (first call only), then refreshes.
    // Run at creation, start, wake and return to the foreground.
    QCoro::Task<> initNetworkState();
    // Recomputes the addresses. An unchanged, already initialized list keeps
    // the very same record and emits nothing.
    QCoro::Task<> refreshNetworkState();

  signals:
    void changed();

  private:
    void watchConnectivity();

    std::shared_ptr<NetworkStatePlatform> platform_;
    NetworkState state_;
    QStringList legacyScanAddresses_;
    QTimer debounce_;
    bool watching_ = false;
    quint64 refreshesStarted_ = 0;
    quint64 newestPublished_ = 0;
};

// Created on first read with the system platform; its first refresh starts at once.
extern const Provider<NetworkInfoNotifier> networkStateProvider;

}  // namespace vf
