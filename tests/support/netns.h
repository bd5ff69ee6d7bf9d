#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <utility>

namespace vf::test {

// A network namespace of the test's own, deleted when the object goes.
// Everything started through it sees only its own loopback (and the veth
// links a test adds), so discovery traffic cannot leave it.
class NetNamespace {
  public:
    // True when namespaces can be made here (root and the ip tool).
    static bool available();

    explicit NetNamespace(const QString& hint);
    ~NetNamespace();
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    const QString& name() const { return name_; }
    bool ok() const { return ok_; }

    // Runs `ip <args>` in the machine's namespace; true on success.
    static bool ip(const QStringList& args);
    // Runs a command inside the namespace and waits (bounded) for it.
    bool exec(const QStringList& command, int timeoutMs = 10000) const;
    // The program and arguments that start `command` inside the namespace.
    QStringList wrap(const QStringList& command) const;

    // Runs `ip <args>` inside the namespace (`ip -n <name> …`).
    bool ipHere(const QStringList& args) const;
    // A veth pair made inside this namespace: `device` stays here, `peerDevice`
    // moves into `peer`. Nothing of it ever appears in the machine's namespace.
    bool addVeth(const QString& device, const NetNamespace& peer, const QString& peerDevice) const;
    bool setLinkUp(const QString& device) const;
    // The address (with its prefix, "10.231.0.1/24") on the device, which is set up.
    bool addAddress(const QString& device, const QString& cidr) const;
    // 224.0.0.0/4 through the device, so multicast without a chosen
    // interface has a route too.
    bool addMulticastRoute(const QString& device) const;
    bool addBridge(const QString& bridge) const;
    bool attachToBridge(const QString& device, const QString& bridge) const;

    // Joins two namespaces by a veth pair named `device` on both sides, each
    // end with its address and the multicast route.
    static bool link(const NetNamespace& a, const QString& cidrA, const NetNamespace& b,
                     const QString& cidrB, const QString& device = QStringLiteral("vf0"));
    // Puts each host on one bridge inside `hub`: a veth `device` in the host
    // with its address and the multicast route, its peer on the bridge.
    static bool bridge(const NetNamespace& hub,
                       const QList<std::pair<const NetNamespace*, QString>>& hosts,
                       const QString& device = QStringLiteral("vf0"));

  private:
    QString name_;
    bool ok_ = false;
};

// The children of the namespace tests report on lines such as
// "STATS dropped=3 peak=8": the first line of `output` that starts with
// `prefix`, or an empty string.
QString reportLine(const QString& output, const QString& prefix);
// The integer after "name=" on such a line; -1 when it is missing.
int reportValue(const QString& line, const QString& name);

}  // namespace vf::test
