#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

#include "app/identity/security_context.h"
#include "app/net/peers/favorite_device.h"
#include "tests/support/netns.h"

namespace vf::test {

// What a seeded instance starts with.
struct InstanceSettings {
    QString alias;
    bool multicastScan = true;
    bool fullNetScan = true;
    std::optional<QString> scanIpRange;
    bool mdnsScan = false;
    // The D-Bus system bus of a daemon the test started inside the
    // instance's namespace, for DNS-SD; none points nowhere.
    std::optional<QString> systemBusAddress;
    // Command-line arguments after the program name ("-v" logs everything).
    QStringList arguments;
    bool autostart = false;
    // The HOME of another instance, as a second start of the same user;
    // none: a HOME of its own, seeded.
    std::optional<QString> home;
    // More environment (DISPLAY for an X server of the test's own).
    QList<std::pair<QString, QString>> environment;
    // The paired and known devices it starts with.
    QList<FavoriteDevice> devices;
};

// The real program (lumenhost) in a network namespace, with a HOME of its
// own whose settings already hold a TLS identity, so no key is made at
// start. DNS-SD is off unless asked for, and the D-Bus addresses point
// nowhere unless the test gives a bus of its own namespace, so nothing can
// reach a daemon outside the namespace. Its output is collected with
// the time each part arrived.
class AppInstance {
  public:
    AppInstance(const NetNamespace& ns, InstanceSettings settings,
                const StoredSecurityContext& identity);
    ~AppInstance();

    static QString programPath();  // VF_BIN_DIR, else beside this program
    bool start();
    // Milliseconds from the start until the fragment appeared in the output,
    // waiting at most `timeoutMs`; -1 when it did not.
    qint64 waitFor(const QString& fragment, int timeoutMs);
    // Milliseconds from the start until the fragment had appeared; -1 if not yet.
    qint64 seenAt(const QString& fragment) const;
    qint64 elapsedMs() const { return clock_.elapsed(); }  // since the start
    void kill();                                           // SIGKILL
    void terminate();                                      // SIGTERM
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // The program's process id (the namespace's exec keeps it), 0 before the start.
    qint64 processId() const { return process_.processId(); }
    // Waits at most `timeoutMs` for the program to end; its exit code, or
    // -1 when it still runs or crashed.
    int waitForExit(int timeoutMs);
    QString homePath() const { return home_; }
    const QString& output() const { return output_; }
    const QString& alias() const { return settings_.alias; }

  private:
    void read();

    const NetNamespace& ns_;
    InstanceSettings settings_;
    QTemporaryDir ownHome_;
    QString home_;
    QProcess process_;
    QElapsedTimer clock_;
    QString output_;
    QList<std::pair<qint64, int>> arrivals_;  // (ms since start, output length after it)
};

// Whether something accepts TCP connections at ip:port, asked from inside
// `ns` by this program started with "--tcp-probe <ip> <port>".
bool tcpReachableFrom(const NetNamespace& ns, const QString& ip, int port, int timeoutMs);
// The "--tcp-probe" side: exit code 0 when the connection was accepted.
bool isTcpProbeInvocation(int argc, char** argv);
int runTcpProbe(int argc, char** argv);

}  // namespace vf::test
