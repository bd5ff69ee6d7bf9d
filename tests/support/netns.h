#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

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

private:
    QString name_;
    bool ok_ = false;
};

}  // namespace vf::test
