#include "app/net/discovery/multicast_discovery.h"

#include <QPointer>
#include <QStringDecoder>

#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/base/network_log.h"

namespace vf {

namespace {

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The first IPv4 address of the interface that is not a loop-back address.
std::optional<QHostAddress> firstIpv4(const NetworkInterface& iface) {
    for (const QString& text : iface.addresses) {
        QHostAddress address;
        if (address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol &&
            !address.isLoopback()) {
            return address;
        }
    }
    return std::nullopt;
}

bool isEligibleInterface(const NetworkInterface& iface) {
    const QString name = iface.name.toLower();
    if (name.startsWith(QLatin1String("awdl")) || name.startsWith(QLatin1String("llw"))) {
        return false;
    }
    return firstIpv4(iface).has_value();
}

QString routesText(const QStringList& routes) {
    return routes.isEmpty() ? QStringLiteral("no interface") : routes.join(QStringLiteral(", "));
}

// A decimal integer in 1..65535, digits only.
std::optional<int> readTcpPort(const QString& field) {
    if (field.isEmpty() || field.size() > 5) {
        return std::nullopt;
    }
    int value = 0;
    for (QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    if (value < 1 || value > 65535) {
        return std::nullopt;
    }
    return value;
}

QString ipv4Text(const QHostAddress& address) {
    bool ok = false;
    const quint32 value = address.toIPv4Address(&ok);
    return ok ? QHostAddress(value).toString() : address.toString();
}

class MalformedDatagram : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace

int multicastUdpPort(const SettingsState& settings) {
    return settings.multicastPort.value_or(settings.port);
}

MulticastDiscovery::MulticastDiscovery(DiscoveryContext context,
                                       std::shared_ptr<MulticastSocketFactory> sockets,
                                       std::shared_ptr<NetworkInterfaceLister> interfaces,
                                       QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      sockets_(std::move(sockets)),
      interfaces_(std::move(interfaces)) {}

MulticastDiscovery::~MulticastDiscovery() = default;

int MulticastDiscovery::announcedServerPort() const {
    return context_.server->runningServerPort().value_or(context_.settings().port);
}

QByteArray MulticastDiscovery::buildAnnouncement(bool exit) const {
    const QString tail = exit ? QStringLiteral("exit") : QString::number(announcedServerPort());
    return (kProtocolVersion + QLatin1Char('|') + context_.ownFingerprint() + QLatin1Char('|') +
            tail)
        .toUtf8();
}

QCoro::Task<QList<NetworkInterface>> MulticastDiscovery::multicastInterfaces() {
    const DateTime now = context_.clock->now();
    if (cachedInterfaces_ && cachedInterfacesAt_ &&
        youngerThan(*cachedInterfacesAt_, now, context_.timings.interfaceCacheMs)) {
        // A copy: QCoro moves from an lvalue given to co_return.
        const QList<NetworkInterface> cached = *cachedInterfaces_;
        co_return cached;
    }
    QPointer<MulticastDiscovery> self(this);
    const QList<NetworkInterface> listed = co_await interfaces_->listNetworkInterfaces();
    QList<NetworkInterface> eligible;
    for (const NetworkInterface& iface : listed) {
        if (isEligibleInterface(iface)) {
            eligible.append(iface);
        }
    }
    if (self) {
        cachedInterfaces_ = eligible;
        cachedInterfacesAt_ = context_.clock->now();
    }
    co_return eligible;
}

void MulticastDiscovery::forgetMulticastInterfaces() {
    cachedInterfaces_.reset();
    cachedInterfacesAt_.reset();
}

QCoro::Task<> MulticastDiscovery::sendMulticastAnnouncement(AnnouncementFlags flags) {
    if (!flags.exit && (!context_.registry->discoverable() || !context_.serverRunning())) {
        co_return;
    }
    if (!flags.exit && !flags.force && lastAnnouncementAt_ &&
        youngerThan(*lastAnnouncementAt_, context_.clock->now(),
                    context_.timings.announcementThrottleMs)) {
        co_return;
    }
    QPointer<MulticastDiscovery> self(this);
    const DiscoveryContext context = context_;  // the frame's own, should this object go
    try {
        const SettingsState settings = context.settings();
        std::unique_ptr<MulticastSenderSocket> socket = sockets_->createSender();
        socket->bind();
        socket->setLoopbackAndHops(false, 1);
        const QByteArray datagram = buildAnnouncement(flags.exit);
        const int serverPort = announcedServerPort();
        QHostAddress group;
        if (!group.setAddress(settings.multicastGroup) ||
            group.protocol() != QAbstractSocket::IPv4Protocol) {
            throw MulticastSocketError(QStringLiteral("Invalid multicast group: ") +
                                       settings.multicastGroup);
        }
        const int udpPort = multicastUdpPort(settings);
        const int passes = flags.burst && !flags.exit ? 3 : 1;
        const QList<NetworkInterface> interfaces = co_await multicastInterfaces();
        if (!self) {
            co_return;
        }

        QStringList routes;
        auto sent = [&](const QString& route) {
            if (!routes.contains(route)) {
                routes.append(route);
            }
            // Only a datagram that went out counts for the throttle.
            if (!flags.exit && self) {
                lastAnnouncementAt_ = context.clock->now();
            }
        };
        for (int pass = 0; pass < passes; ++pass) {
            bool anySent = false;
            for (const NetworkInterface& iface : interfaces) {
                try {
                    socket->selectInterface(*firstIpv4(iface));
                    const qint64 written =
                        socket->send(datagram, group, static_cast<quint16>(udpPort));
                    if (written < 0) {
                        throw MulticastSocketError(socket->errorString());
                    }
                    if (written == datagram.size()) {
                        anySent = true;
                        sent(iface.name);
                    }
                } catch (const std::exception& e) {
                    loggers::multicast().warning(
                        QStringLiteral("Failed to send multicast on ") + iface.name, errorText(e));
                }
            }
            if (!anySent &&
                socket->send(datagram, group, static_cast<quint16>(udpPort)) == datagram.size()) {
                sent(QStringLiteral("default route"));
            }
            if (pass + 1 < passes) {
                co_await delayMilliseconds(*context.clock, context.timings.burstSpacingMs);
            }
        }
        const QString target =
            settings.multicastGroup + QLatin1Char(':') + QString::number(udpPort);
        if (flags.exit) {
            context.appendNetworkLog(QStringLiteral("[UDP] Exit announcement to ") + target +
                                     QStringLiteral(" via ") + routesText(routes));
        } else {
            context.appendNetworkLog(QStringLiteral("[UDP] Announcement to ") + target +
                                     QStringLiteral("; TCP endpoint ") +
                                     QString::number(serverPort) + QStringLiteral(" via ") +
                                     routesText(routes));
        }
    } catch (const std::exception& e) {
        loggers::multicast().warning(QStringLiteral("Failed to send multicast announcement"),
                                     errorText(e));
        context.appendNetworkLog(QStringLiteral("[UDP] Announcement failed: ") + errorText(e));
    }
}

QCoro::Task<> MulticastDiscovery::announceExit() {
    AnnouncementFlags flags;
    flags.exit = true;
    co_await sendMulticastAnnouncement(flags);
}

namespace {
QCoro::Task<> finishWhenDone(QCoro::Task<> task, std::shared_ptr<AsyncCompletion> done) {
    try {
        co_await task;
    } catch (...) {
    }
    done->finish();
}
}  // namespace

QCoro::Task<> MulticastDiscovery::announceExitWithinBound() {
    const std::shared_ptr<AsyncCompletion> done = AsyncCompletion::create();
    const std::unique_ptr<Timer> bound = context_.clock->startTimer(
        context_.timings.exitAnnouncementBoundMs, false, [done] { done->finish(); });
    finishWhenDone(announceExit(), done);
    co_await done->waitIgnoringFailure();
}

QCoro::Task<bool> MulticastDiscovery::runMulticastOperation(
    std::function<QCoro::Task<bool>()> operation) {
    std::shared_ptr<AsyncCompletion> predecessor = operationChain_;
    std::shared_ptr<AsyncCompletion> mine = AsyncCompletion::create();
    operationChain_ = mine;
    co_await predecessor->waitIgnoringFailure();
    bool result = false;
    try {
        result = co_await operation();
    } catch (...) {
        mine->finish();
        throw;
    }
    mine->finish();
    co_return result;
}

QCoro::Task<> MulticastDiscovery::startMulticastListener() {
    const auto start = [this] { return startListenerNow(); };
    co_await runMulticastOperation(start);
}

QCoro::Task<bool> MulticastDiscovery::stopMulticastListener() {
    const auto stop = [this]() -> QCoro::Task<bool> { co_return stopListenerNow(); };
    co_return co_await runMulticastOperation(stop);
}

QCoro::Task<> MulticastDiscovery::awaitMulticastIdle() {
    const auto nothing = []() -> QCoro::Task<bool> { co_return true; };
    co_await runMulticastOperation(nothing);
}

bool MulticastDiscovery::stopListenerNow() {
    const bool wasRunning = listening_ || listenerSocket_ != nullptr;
    listening_ = false;
    if (MulticastListenerSocket* socket = listenerSocket_.release()) {
        socket->disconnect(this);
        socket->close();
        // Possibly inside one of its own signals: let the loop delete it.
        socket->deleteLater();
    }
    return wasRunning;
}

QCoro::Task<bool> MulticastDiscovery::startListenerNow() {
    if (!context_.registry->discoverable()) {
        co_return false;
    }
    const bool wasRunning = stopListenerNow();
    const SettingsState settings = context_.settings();
    const int udpPort = multicastUdpPort(settings);
    QPointer<MulticastDiscovery> self(this);
    std::optional<MulticastBindResult> bound =
        co_await bindMulticastSocket(settings.multicastGroup, udpPort);
    if (!bound || !self) {
        co_return false;
    }
    try {
        MulticastListenerSocket* socket = bound->socket.get();
        connect(socket, &MulticastListenerSocket::readyRead, this,
                [this, socket] { drainDatagrams(socket); });
        connect(socket, &MulticastListenerSocket::failed, this,
                [this, socket](const QString& error) { onListenerFailed(socket, error); });
        listenerSocket_ = std::move(bound->socket);
        listening_ = true;
        const QString names = bound->joinedNames.isEmpty()
                                  ? QStringLiteral("no interface")
                                  : bound->joinedNames.join(QStringLiteral(", "));
        context_.appendNetworkLog(
            QStringLiteral("[UDP] ") +
            (wasRunning ? QStringLiteral("Restarting") : QStringLiteral("Starting")) +
            QStringLiteral(" multicast listener on ") + QString::number(udpPort) +
            QStringLiteral(" via ") + names);
        // Datagrams that came in before the subscription.
        if (listenerSocket_->hasPendingDatagrams()) {
            drainDatagrams(listenerSocket_.get());
        }
    } catch (const std::exception& e) {
        stopListenerNow();
        loggers::multicast().warning(QStringLiteral("Failed to start multicast listener"),
                                     errorText(e));
        context_.appendNetworkLog(QStringLiteral("[UDP] Listener startup failed: ") + errorText(e));
    }
    co_return true;
}

QCoro::Task<std::optional<MulticastBindResult>> MulticastDiscovery::bindMulticastSocket(
    QString group, int port) {
    MulticastBindResult result;
    QList<NetworkInterface> interfaces;
    QPointer<MulticastDiscovery> self(this);
    try {
        result.socket = sockets_->createListener();
        result.socket->bind(static_cast<quint16>(port));
        interfaces = co_await multicastInterfaces();
    } catch (const std::exception& e) {
        result.socket.reset();
        loggers::multicast().warning(QStringLiteral("Failed to bind socket"), errorText(e));
        co_return std::nullopt;
    }
    if (!self) {
        co_return std::nullopt;
    }
    const QHostAddress groupAddress(group);
    for (const NetworkInterface& iface : interfaces) {
        try {
            result.socket->joinGroup(groupAddress, iface.index);
            result.joinedNames.append(iface.name);
            ++result.joinedCount;
        } catch (const std::exception& e) {
            loggers::multicast().warning(
                QStringLiteral("Failed to join multicast on ") + iface.name, errorText(e));
        }
    }
    if (result.joinedCount == 0) {
        loggers::multicast().warning(
            QStringLiteral("No network interfaces joined multicast group ") + group);
    }
    result.socket->setLoopbackAndHops(false, 1);
    co_return std::move(result);
}

void MulticastDiscovery::drainDatagrams(MulticastListenerSocket* socket) {
    while (socket == listenerSocket_.get() && socket->hasPendingDatagrams()) {
        ReceivedDatagram datagram;
        try {
            datagram = socket->receive();
        } catch (const std::exception& e) {
            if (socket == listenerSocket_.get()) {
                loggers::multicast().warning(QStringLiteral("Failed to read multicast datagram"),
                                             errorText(e));
            }
            return;
        }
        handleAnnouncement(datagram.payload, datagram.sender);  // runs on by itself
    }
}

void MulticastDiscovery::onListenerFailed(MulticastListenerSocket* socket, const QString& error) {
    if (socket != listenerSocket_.get()) {
        return;
    }
    loggers::multicast().warning(QStringLiteral("Multicast listener failed"), error);
    context_.appendNetworkLog(QStringLiteral("[UDP] Listener failed: ") + error);
}

namespace {

std::optional<Device> registeredAt(const NearbyRegistry& registry, const QString& ip) {
    for (const Device& device : registry.devices()) {
        if (device.ip == ip) {
            return device;
        }
    }
    return std::nullopt;
}

// Takes an address out of the running checks however the check ends.
struct RunningCheck {
    std::shared_ptr<QSet<QString>> running;
    QString address;
    ~RunningCheck() { running->remove(address); }
};

}  // namespace

QCoro::Task<> MulticastDiscovery::checkExit(const DiscoveryContext& context,
                                            const std::shared_ptr<QSet<QString>>& running,
                                            const QString& from, const QString& fingerprint) {
    const std::optional<Device> device = registeredAt(*context.registry, from);
    if (!device || running->contains(from)) {
        co_return;
    }
    if (fingerprint.compare(device->fingerprint, Qt::CaseInsensitive) != 0) {
        context.registry->removeDevice(from, fingerprint);  // logs the mismatch, removes nothing
        co_return;
    }
    running->insert(from);
    const RunningCheck check{running, from};
    co_await delayMilliseconds(*context.clock, context.timings.exitCheckDelayMs);
    if (!context.registry->discoverable()) {
        co_return;
    }
    const std::optional<Device> answer = co_await context.prober->fetchPeerInfo(
        false, device->ip, device->port, device->fingerprint);
    const std::optional<Device> now = registeredAt(*context.registry, from);
    if (!context.registry->discoverable() || !now || now->fingerprint != device->fingerprint) {
        co_return;
    }
    if (answer) {
        context.registry->upsertDevice(*answer);
        context.appendNetworkLog(QStringLiteral("[UDP] Ignored exit announcement from ") + from +
                                 QStringLiteral(": the device still answers"));
        co_return;
    }
    if (context.registry->removeDevice(from, fingerprint)) {
        context.appendNetworkLog(QStringLiteral("[UDP] Exit announcement from ") + from);
    }
}

QCoro::Task<> MulticastDiscovery::handleAnnouncement(QByteArray payload, QHostAddress sender) {
    const DiscoveryContext context = context_;
    const std::shared_ptr<QSet<QString>> exitChecks = exitChecks_;
    try {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(payload);
        if (decoder.hasError()) {
            throw MalformedDatagram("Invalid UTF-8 in multicast datagram");
        }
        const QStringList fields = text.split(QLatin1Char('|'));
        if (fields.size() < 3 || !fields.at(0).startsWith(QLatin1Char('K')) ||
            fields.at(1) == context.ownFingerprint()) {
            co_return;
        }
        if (!context.registry->discoverable() || !context.serverRunning()) {
            co_return;
        }
        const QString fingerprint = fields.at(1);
        const QString portField = fields.at(2);
        const QString from = ipv4Text(sender);
        if (portField == QLatin1String("exit")) {
            co_await checkExit(context, exitChecks, from, fingerprint);
            co_return;
        }
        const std::optional<int> port = readTcpPort(portField);
        if (!port) {
            context.appendNetworkLog(QStringLiteral("[UDP] Announcement from ") + from +
                                     QStringLiteral(" with invalid TCP port ") +
                                     sanitizeLogText(portField));
            co_return;
        }
        context.appendNetworkLog(QStringLiteral("[UDP] Announcement from ") + from +
                                 QStringLiteral("; TCP endpoint ") + from + QLatin1Char(':') +
                                 QString::number(*port));
        context.registry->recordUdpSighting(fingerprint);
        co_await context.prober->helloCandidate(from, *port, fingerprint);
    } catch (const std::exception& e) {
        context.appendNetworkLog(QStringLiteral("[UDP] ") + errorText(e));
    }
}

}  // namespace vf
