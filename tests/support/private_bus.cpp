#include "tests/support/private_bus.h"

#include <QFile>
#include <QTest>

namespace vf::test {

QString PrivateBus::config(const QString& socket) {
    return QStringLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>system</type>\n"
               "  <listen>unix:path=%1</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow user=\"*\"/>\n"
               "    <allow own=\"*\"/>\n"
               "    <allow send_destination=\"*\"/>\n"
               "    <allow receive_sender=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n")
        .arg(socket);
}

PrivateBus::PrivateBus(const NetNamespace& ns, int timeoutMs) {
    socket_ = dir_.filePath(QStringLiteral("bus"));
    const QString configPath = dir_.filePath(QStringLiteral("bus.conf"));
    QFile file(configPath);
    if (!dir_.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(config(socket_).toUtf8()) < 0) {
        return;
    }
    file.close();
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    daemon_.start(
        QStringLiteral("ip"),
        ns.wrap({QStringLiteral("dbus-daemon"), QStringLiteral("--config-file=") + configPath,
                 QStringLiteral("--nofork"), QStringLiteral("--nopidfile")}));
    ok_ = daemon_.waitForStarted(timeoutMs) &&
          QTest::qWaitFor([this] { return QFile::exists(socket_); }, timeoutMs);
}

PrivateBus::~PrivateBus() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
}

}  // namespace vf::test
