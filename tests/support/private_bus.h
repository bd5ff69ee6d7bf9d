#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "tests/support/netns.h"

namespace vf::test {

// A dbus-daemon of the test's own, started inside a namespace of the test
// with its socket in a temporary folder: programs reach it only through
// that socket, never through a bus of the machine. Stopped with the object.
class PrivateBus {
  public:
    explicit PrivateBus(const NetNamespace& ns, int timeoutMs = 10000);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool ok() const { return ok_; }
    // "unix:path=<socket>"
    QString address() const { return QStringLiteral("unix:path=") + socket_; }
    const QString& socket() const { return socket_; }

    // The configuration of such a bus: anyone may own and send anything.
    static QString config(const QString& socket);

  private:
    QTemporaryDir dir_;
    QString socket_;
    QProcess daemon_;
    bool ok_ = false;
};

}  // namespace vf::test
