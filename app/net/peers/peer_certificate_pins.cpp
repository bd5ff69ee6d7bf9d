#include "app/net/peers/peer_certificate_pins.h"

#include <QCryptographicHash>
#include <QDateTime>

#include "app/base/log_text.h"
#include "app/base/network_log.h"

namespace vf {

QString hexOfBytes(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

QString fingerprintOfCertificate(const QSslCertificate& certificate) {
    return hexOfBytes(QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha1));
}

bool presentsCertificateOf(const HttpRequest& request, const QString& fingerprint) {
    if (request.peerCertificate.isNull()) {
        return false;
    }
    return fingerprintOfCertificate(request.peerCertificate)
               .compare(fingerprint, Qt::CaseInsensitive) == 0;
}

QString peerPinKey(const QString& host, int port) {
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

PeerCertificatePins::PeerCertificatePins(LogSink log, Clock clock, QObject* parent)
    : QObject(parent), log_(std::move(log)), clock_(std::move(clock)) {}

qint64 PeerCertificatePins::now() const {
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

void PeerCertificatePins::expectPeerFingerprint(const QString& fingerprint, const QString& host,
                                                int port) {
    const qint64 t = now();
    for (auto it = expected_.begin(); it != expected_.end();) {
        it->removeIf([t](const QHash<QString, qint64>::iterator& e) { return e.value() < t; });
        it = it->isEmpty() ? expected_.erase(it) : std::next(it);
    }
    const QString key = peerPinKey(host, port);
    const QString lower = fingerprint.toLower();
    expected_[key].insert(lower, t + kExpectationMs);
    emit expectationSet(key, lower);
}

bool PeerCertificatePins::verifyPeerCertificate(const QSslCertificate& certificate,
                                                const QString& host, int port) {
    if (certificate.isNull()) {
        return false;
    }
    return verifyObservedFingerprint(fingerprintOfCertificate(certificate), host, port);
}

bool PeerCertificatePins::verifyObservedFingerprint(const QString& observedFingerprint,
                                                    const QString& host, int port) {
    const QString observed = observedFingerprint.toLower();
    const QString key = peerPinKey(host, port);
    auto it = expected_.find(key);
    if (it == expected_.end()) {
        return true;
    }
    const qint64 t = now();
    it->removeIf([t](const QHash<QString, qint64>::iterator& e) { return e.value() < t; });
    if (it->isEmpty()) {
        expected_.erase(it);
        return true;
    }
    return it->contains(observed);
}

bool PeerCertificatePins::checkObservedFingerprint(const QString& host, const QString& observed,
                                                   const QString& describedFingerprint) {
    if (!observed.isEmpty() && observed.compare(describedFingerprint, Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (log_) {
        log_(QStringLiteral("[TCP] Certificate fingerprint mismatch from ") + host +
             QStringLiteral(": expected DTO ") + sanitizeLogText(describedFingerprint) +
             QStringLiteral(", observed TLS ") + observed.toLower());
    }
    return false;
}

bool PeerCertificatePins::hasExpectation(const QString& host, int port) const {
    return expected_.contains(peerPinKey(host, port));
}

const Provider<PeerCertificatePins> peerCertificatePinsProvider{
    "peerCertificatePinsProvider", [](AppContainer& c) {
        NetworkLogNotifier* log = &c.read(networkLogProvider);
        return std::make_shared<PeerCertificatePins>(
            [log](const QString& line) { log->appendNetworkLog(line); });
    }};

}  // namespace vf
