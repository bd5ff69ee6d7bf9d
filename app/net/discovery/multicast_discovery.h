#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/base/async_completion.h"
#include "app/net/discovery/discovery_seams.h"
#include "app/net/discovery/multicast_socket.h"
#include "app/net/netstate/network_interface_lister.h"

namespace vf {

struct AnnouncementFlags {
    bool exit = false;   // "exit" instead of the port; sent whatever the state
    bool force = false;  // past the throttle
    bool burst = false;  // three passes instead of one
};

// What binding the listener's socket gave.
struct MulticastBindResult {
    int joinedCount = 0;
    QStringList joinedNames;  // in joining order
    std::unique_ptr<MulticastListenerSocket> socket;
};

// The multicast side of discovery: announcements of this device ("K10",
// its fingerprint and its server port or "exit", joined by "|") sent to the
// group on every eligible interface, and the listener that turns other
// devices' announcements into a sighting and a greeting (or, for an exit, a
// check of the device registered at the sender's address). Listener starts
// and stops run one at a time, in the order queued; announcements run beside
// them, each on a socket of its own. Nothing here fails towards its caller:
// failures are logged.
class MulticastDiscovery : public QObject {
    Q_OBJECT
  public:
    MulticastDiscovery(DiscoveryContext context, std::shared_ptr<MulticastSocketFactory> sockets,
                       std::shared_ptr<NetworkInterfaceLister> interfaces,
                       QObject* parent = nullptr);
    ~MulticastDiscovery() override;

    // The datagram for this device: with `exit` the word "exit" instead of
    // the server port (the configured port when no server runs).
    QByteArray buildAnnouncement(bool exit) const;

    QCoro::Task<> sendMulticastAnnouncement(AnnouncementFlags flags = {});
    // An exit announcement (sleep, background, termination, quitting).
    QCoro::Task<> announceExit();
    // The same, waited for at most `exitAnnouncementBoundMs` (quitting); the
    // announcement goes on by itself when it takes longer.
    QCoro::Task<> announceExitWithinBound();

    // The interfaces to announce on and join with: not awdl*/llw*, with a
    // non-loop-back IPv4 address; the listing is kept for 5 s.
    QCoro::Task<QList<NetworkInterface>> multicastInterfaces();
    void forgetMulticastInterfaces();

    // Queue a listener (re)start or stop; each completes when it has run.
    // A start while not discoverable leaves the listener as it is.
    QCoro::Task<> startMulticastListener();
    QCoro::Task<bool> stopMulticastListener();  // true when a listener was running
    // Waits for every listener operation queued before it.
    QCoro::Task<> awaitMulticastIdle();

    // A socket bound to the port and joined to the group on every eligible
    // interface (a failure to join one is logged); none when it cannot bind.
    QCoro::Task<std::optional<MulticastBindResult>> bindMulticastSocket(QString group, int port);

    // One received datagram.
    QCoro::Task<> handleAnnouncement(QByteArray payload, QHostAddress sender);
    // Addresses whose exit announcement is being checked.
    int exitChecksRunning() const { return static_cast<int>(exitChecks_->size()); }

    bool listening() const { return listening_; }
    std::optional<DateTime> lastAnnouncementAt() const { return lastAnnouncementAt_; }

  private:
    // Queues the operation behind all earlier ones; its failure reaches
    // the caller, and the next operation runs either way.
    QCoro::Task<bool> runMulticastOperation(std::function<QCoro::Task<bool>()> operation);
    QCoro::Task<bool> startListenerNow();
    bool stopListenerNow();
    void drainDatagrams(MulticastListenerSocket* socket);
    void onListenerFailed(MulticastListenerSocket* socket, const QString& error);
    int announcedServerPort() const;
    // An exit announcement from `from`: neither its source address nor the
    // fingerprint in it proves anything on a LAN, so the device registered
    // there is probed with its own fingerprint (after the leaving device's
    // server has had time to stop) and removed only when it does not answer.
    // One check per address at a time. The arguments are the caller's, who
    // waits for the check.
    static QCoro::Task<> checkExit(const DiscoveryContext& context,
                                   const std::shared_ptr<QSet<QString>>& running,
                                   const QString& from, const QString& fingerprint);

    DiscoveryContext context_;
    std::shared_ptr<MulticastSocketFactory> sockets_;
    std::shared_ptr<NetworkInterfaceLister> interfaces_;
    bool listening_ = false;
    std::unique_ptr<MulticastListenerSocket> listenerSocket_;
    std::optional<QList<NetworkInterface>> cachedInterfaces_;
    std::optional<DateTime> cachedInterfacesAt_;
    std::optional<DateTime> lastAnnouncementAt_;
    std::shared_ptr<AsyncCompletion> operationChain_ = AsyncCompletion::completed();
    std::shared_ptr<QSet<QString>> exitChecks_ = std::make_shared<QSet<QString>>();
};

// The UDP port of announcements: `multicastPort` when set, else `port`.
int multicastUdpPort(const SettingsState& settings);

}  // namespace vf
