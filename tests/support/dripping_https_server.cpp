#include "tests/support/dripping_https_server.h"

#include <QSslKey>
#include <QSslSocket>
#include <QTimer>
#include <memory>

#include "app/identity/security_identity.h"

namespace vf::test {

DrippingHttpsServer::DrippingHttpsServer(const StoredSecurityContext& identity,
                                         const QHostAddress& address, int dripMs)
    : identity_(identity), dripMs_(dripMs) {
    listen(address, 0);
}

void DrippingHttpsServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    ++open_;
    socket->setLocalCertificate(
        QSslCertificate(certificatePem(identity_.certificate).toLatin1(), QSsl::Pem));
    socket->setPrivateKey(
        QSslKey(rsaPrivateKeyPem(identity_.privateKey).toLatin1(), QSsl::Rsa, QSsl::Pem));
    socket->setPeerVerifyMode(QSslSocket::QueryPeer);
    auto* drip = new QTimer(socket);
    auto received = std::make_shared<QByteArray>();
    connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
    connect(socket, &QIODevice::readyRead, socket, [this, socket, drip, received] {
        *received += socket->readAll();
        if (drip->isActive() || !received->contains("\r\n\r\n")) {
            return;
        }
        ++requests_;
        // A length any reply may have, so that the client keeps reading
        // until a deadline of its own ends the reply.
        socket->write("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: " +
                      QByteArray::number(kAnnouncedBodyBytes) + "\r\n\r\n{");
        drip->start(dripMs_);
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
        --open_;
        socket->deleteLater();
    });
    socket->startServerEncryption();
}

}  // namespace vf::test
