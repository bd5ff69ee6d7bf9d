#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>

#include "app/base/app_container.h"
#include "app/net/http/http_types.h"

namespace vf {

// Lower-case hex of the bytes, two digits each, no separators.
QString hexOfBytes(const QByteArray& bytes);

// The fingerprint of a certificate: lower-case hex SHA-1 of its DER form.
QString fingerprintOfCertificate(const QSslCertificate& certificate);

// The client presented a certificate with this fingerprint in the request's
// TLS handshake (letter case ignored).
bool presentsCertificateOf(const HttpRequest& request, const QString& fingerprint);

// "host:port" with the host in lower case.
QString peerPinKey(const QString& host, int port);

// The fingerprints peers presented in their TLS handshakes, and those a
// connection to a host and port is expected to present. With no
// expectation any certificate is accepted; with one, only
// the expected fingerprints are, until they expire 120 s after they were
// set. Fingerprints are kept in lower case and compared without regard to
// letter case.
class PeerCertificatePins : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kExpectationMs = 120000;

    using Clock = std::function<qint64()>;                // ms since the epoch, wall clock
    using LogSink = std::function<void(const QString&)>;  // the network log

    explicit PeerCertificatePins(LogSink log = {}, Clock clock = {}, QObject* parent = nullptr);

    // From now on, for 120 s, host:port accepts a certificate with this
    // fingerprint (besides other fingerprints still expected there).
    void expectPeerFingerprint(const QString& fingerprint, const QString& host, int port);

    // The certificate callback of every peer connection: whether what
    // host:port presented is accepted.
    bool verifyPeerCertificate(const QSslCertificate& certificate, const QString& host, int port);
    bool verifyObservedFingerprint(const QString& observed, const QString& host, int port);

    // False (with a network-log line) when the certificate of the connection
    // that brought a description (`observed`, empty for none) is not the one
    // the description claims. Only the reply's own connection counts: what
    // an earlier handshake at that address showed proves nothing about it.
    bool checkObservedFingerprint(const QString& host, const QString& observed,
                                  const QString& describedFingerprint);

    bool hasExpectation(const QString& host, int port) const;

  signals:
    // An expectation was set; connections to that address made with
    // another certificate must not be used again.
    void expectationSet(const QString& pinKey, const QString& fingerprint);

  private:
    qint64 now() const;

    LogSink log_;
    Clock clock_;
    QHash<QString, QHash<QString, qint64>> expected_;  // key -> fingerprint -> expiry
};

extern const Provider<PeerCertificatePins> peerCertificatePinsProvider;

}  // namespace vf
