#include "tests/support/netns.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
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
          exec({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                QStringLiteral("up")});
}

NetNamespace::~NetNamespace() { ip({QStringLiteral("netns"), QStringLiteral("delete"), name_}); }

QStringList NetNamespace::wrap(const QStringList& command) const {
    return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), name_} + command;
}

bool NetNamespace::exec(const QStringList& command, int timeoutMs) const {
    QProcess p;
    p.start(QStringLiteral("ip"), wrap(command));
    return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace vf::test
