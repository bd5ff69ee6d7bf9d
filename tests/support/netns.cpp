#include "tests/support/netns.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace vf::test {

bool NetNamespace::available() {
    return geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty();
}

bool NetNamespace::ip(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ip"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

NetNamespace::NetNamespace(const QString& hint)
    : name_(QStringLiteral("vft-%1-%2").arg(hint).arg(QCoreApplication::applicationPid())) {
    ip({QStringLiteral("netns"), QStringLiteral("delete"), name_});  // a leftover of a crashed run
    ok_ = ip({QStringLiteral("netns"), QStringLiteral("add"), name_}) &&
          exec({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"),
                QStringLiteral("lo"), QStringLiteral("up")});
}

NetNamespace::~NetNamespace() {
    ip({QStringLiteral("netns"), QStringLiteral("delete"), name_});
}

QStringList NetNamespace::wrap(const QStringList& command) const {
    return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), name_} + command;
}

bool NetNamespace::exec(const QStringList& command, int timeoutMs) const {
    QProcess p;
    p.start(QStringLiteral("ip"), wrap(command));
    return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0;
}

}  // namespace vf::test

namespace vf::test {

bool NetNamespace::ipHere(const QStringList& args) const {
    return ip(QStringList{QStringLiteral("-n"), name_} + args);
}

bool NetNamespace::addVeth(const QString& device, const NetNamespace& peer,
                           const QString& peerDevice) const {
    return ipHere({QStringLiteral("link"), QStringLiteral("add"), device, QStringLiteral("type"),
                   QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"),
                   peerDevice, QStringLiteral("netns"), peer.name()});
}

bool NetNamespace::setLinkUp(const QString& device) const {
    return ipHere({QStringLiteral("link"), QStringLiteral("set"), device, QStringLiteral("up")});
}

bool NetNamespace::addAddress(const QString& device, const QString& cidr) const {
    return ipHere({QStringLiteral("address"), QStringLiteral("add"), cidr, QStringLiteral("dev"),
                   device}) &&
           setLinkUp(device);
}

bool NetNamespace::addMulticastRoute(const QString& device) const {
    return ipHere({QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("224.0.0.0/4"),
                   QStringLiteral("dev"), device});
}

bool NetNamespace::addBridge(const QString& bridge) const {
    return ipHere({QStringLiteral("link"), QStringLiteral("add"), bridge, QStringLiteral("type"),
                   QStringLiteral("bridge")}) &&
           setLinkUp(bridge);
}

bool NetNamespace::attachToBridge(const QString& device, const QString& bridge) const {
    return ipHere({QStringLiteral("link"), QStringLiteral("set"), device, QStringLiteral("master"),
                   bridge}) &&
           setLinkUp(device);
}

bool NetNamespace::link(const NetNamespace& a, const QString& cidrA, const NetNamespace& b,
                        const QString& cidrB, const QString& device) {
    const QString temporary = device + QStringLiteral("p");
    // Made in a under a second name, moved to b, renamed there.
    return a.addVeth(device, b, temporary) &&
           b.ipHere({QStringLiteral("link"), QStringLiteral("set"), temporary,
                     QStringLiteral("name"), device}) &&
           a.addAddress(device, cidrA) && b.addAddress(device, cidrB) &&
           a.addMulticastRoute(device) && b.addMulticastRoute(device);
}

bool NetNamespace::bridge(const NetNamespace& hub,
                          const QList<std::pair<const NetNamespace*, QString>>& hosts,
                          const QString& device) {
    const QString bridgeName = QStringLiteral("vfbr0");
    if (!hub.addBridge(bridgeName)) {
        return false;
    }
    int port = 0;
    for (const auto& [host, cidr] : hosts) {
        const QString hubSide = QStringLiteral("vfport%1").arg(port++);
        if (!hub.addVeth(hubSide, *host, device) || !hub.attachToBridge(hubSide, bridgeName) ||
            !host->addAddress(device, cidr) || !host->addMulticastRoute(device)) {
            return false;
        }
    }
    return true;
}

QString reportLine(const QString& output, const QString& prefix) {
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix)) {
            return line;
        }
    }
    return {};
}

int reportValue(const QString& line, const QString& name) {
    const QRegularExpression re(QStringLiteral("\\b") + QRegularExpression::escape(name) +
                                QStringLiteral("=(-?\\d+)"));
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace vf::test
