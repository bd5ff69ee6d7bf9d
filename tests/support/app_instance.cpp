#include "tests/support/app_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <nlohmann/json.hpp>

namespace vf::test {

namespace {

void writeSettings(const QString& home, const InstanceSettings& settings,
                   const StoredSecurityContext& identity) {
    const QString dir = home + QStringLiteral("/.local/share/Tarnwell/Vistafold");
    QDir().mkpath(dir);
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["alias"] = settings.alias.toStdString();
    json["port"] = 41287;
    json["multicast_scan"] = settings.multicastScan;
    json["mdns_scan"] = settings.mdnsScan;
    json["full_net_scan"] = settings.fullNetScan;
    if (settings.scanIpRange) {
        json["scan_ip_range"] = settings.scanIpRange->toStdString();
    }
    json["autostart"] = settings.autostart;
    json["welcome_completed"] = true;
    json["key"] = identity.privateKey.toStdString();
    json["cert"] = identity.certificate.toStdString();
    json["fingerprint"] = identity.certificateHash.toStdString();
    if (!settings.devices.isEmpty()) {
        nlohmann::ordered_json devices = nlohmann::ordered_json::array();
        for (const FavoriteDevice& device : settings.devices) {
            devices.push_back(device.toJson().dump());
        }
        json["devices"] = devices;
    }
    QFile file(dir + QStringLiteral("/settings.json"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::fromStdString(json.dump(2)));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

}  // namespace

AppInstance::AppInstance(const NetNamespace& ns, InstanceSettings settings,
                         const StoredSecurityContext& identity)
    : ns_(ns), settings_(std::move(settings)), home_(settings_.home.value_or(ownHome_.path())) {
    if (!settings_.home) {
        QFile::setPermissions(
            home_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeSettings(home_, settings_, identity);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home_);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_ + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home_ + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : settings_.environment) {
        env.insert(name, value);
    }
    // No daemon of the machine's own: unix sockets would cross the namespace.
    const QString nowhere = QStringLiteral("unix:path=") + home_ + QStringLiteral("/no-bus");
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
               settings_.systemBusAddress.value_or(nowhere));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), nowhere);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_, [this] { read(); });
}

AppInstance::~AppInstance() {
    if (running()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString AppInstance::programPath() {
    const QString dir = qEnvironmentVariable("VF_BIN_DIR", QCoreApplication::applicationDirPath());
    return dir + QStringLiteral("/lumenhost");
}

bool AppInstance::start() {
    process_.start(QStringLiteral("ip"),
                   ns_.wrap(QStringList{programPath()} + settings_.arguments));
    clock_.start();
    return process_.waitForStarted(5000);
}

void AppInstance::read() {
    output_ += QString::fromUtf8(process_.readAllStandardOutput());
    arrivals_.append({clock_.elapsed(), static_cast<int>(output_.size())});
}

qint64 AppInstance::seenAt(const QString& fragment) const {
    const qsizetype at = output_.indexOf(fragment);
    if (at < 0) {
        return -1;
    }
    for (const auto& [ms, length] : arrivals_) {
        if (length >= at + fragment.size()) {
            return ms;
        }
    }
    return clock_.elapsed();
}

qint64 AppInstance::waitFor(const QString& fragment, int timeoutMs) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &loop, [&] {
        if (output_.contains(fragment)) {
            loop.quit();
        }
    });
    QObject::connect(&process_, &QProcess::finished, &loop, &QEventLoop::quit);
    if (!output_.contains(fragment) && running()) {
        deadline.start(timeoutMs);
        loop.exec();
    }
    read();
    return seenAt(fragment);
}

void AppInstance::kill() {
    process_.kill();
    process_.waitForFinished(5000);
}

int AppInstance::waitForExit(int timeoutMs) {
    if (running() && !process_.waitForFinished(timeoutMs)) {
        return -1;
    }
    read();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void AppInstance::terminate() {
    process_.terminate();
    process_.waitForFinished(5000);
    read();  // what it wrote while ending
}

bool tcpReachableFrom(const NetNamespace& ns, const QString& ip, int port, int timeoutMs) {
    return ns.exec({QCoreApplication::applicationFilePath(), QStringLiteral("--tcp-probe"), ip,
                    QString::number(port)},
                   timeoutMs + 5000);
}

bool isTcpProbeInvocation(int argc, char** argv) {
    return argc > 3 && qstrcmp(argv[1], "--tcp-probe") == 0;
}

int runTcpProbe(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTcpSocket socket;
    socket.connectToHost(QString::fromLocal8Bit(argv[2]),
                         static_cast<quint16>(QByteArray(argv[3]).toInt()));
    return socket.waitForConnected(2000) ? 0 : 1;
}

}  // namespace vf::test
