#include "tests/support/https_test_client.h"

#include <QCoreApplication>
#include <QSslKey>
#include <QTcpServer>
#include <QTest>
#include <memory>

#include "app/identity/security_identity.h"

namespace vf::test {

std::optional<QByteArray> RawResponse::header(const QByteArray& name) const {
    for (const auto& h : headers) {
        if (h.first == name.toLower()) {
            return h.second;
        }
    }
    return std::nullopt;
}

RawHttpsClient::RawHttpsClient(const StoredSecurityContext* identity) {
    socket_.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (identity) {
        socket_.setLocalCertificate(
            QSslCertificate(certificatePem(identity->certificate).toLatin1(), QSsl::Pem));
        socket_.setPrivateKey(
            QSslKey(rsaPrivateKeyPem(identity->privateKey).toLatin1(), QSsl::Rsa, QSsl::Pem));
    }
    QObject::connect(&socket_, &QIODevice::readyRead, [this] { buffer_ += socket_.readAll(); });
}

bool RawHttpsClient::connectTo(quint16 port, int timeoutMs) {
    socket_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    return QTest::qWaitFor([this] { return socket_.isEncrypted(); }, timeoutMs);
}

bool RawHttpsClient::connectFrom(const QHostAddress& local, quint16 port, int timeoutMs) {
    if (!socket_.bind(local)) {
        return false;
    }
    return connectTo(port, timeoutMs);
}

void RawHttpsClient::send(const QByteArray& bytes) {
    socket_.write(bytes);
}

void RawHttpsClient::sendInPieces(const QList<QByteArray>& pieces) {
    for (const QByteArray& piece : pieces) {
        if (!buffer_.isEmpty() || socket_.state() != QAbstractSocket::ConnectedState) {
            return;
        }
        socket_.write(piece);
        socket_.flush();
        QCoreApplication::processEvents();
    }
}

std::optional<RawResponse> RawHttpsClient::readResponse(int timeoutMs, bool headOnly) {
    std::optional<RawResponse> result;
    auto parse = [&]() -> bool {
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0) {
            return false;
        }
        const QList<QByteArray> lines = buffer_.left(end).split('\n');
        RawResponse r;
        const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
        r.status = statusLine.value(1).toInt();
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            r.headers.append({name, value});
            if (name == "content-length") {
                length = value.toLongLong();
            }
        }
        if (headOnly || r.status == 100) {
            length = 0;
        }
        if (buffer_.size() < end + 4 + length) {
            return false;
        }
        r.body = buffer_.mid(end + 4, length);
        buffer_.remove(0, end + 4 + length);
        result = r;
        return true;
    };
    buffer_ += socket_.readAll();
    if (parse() || QTest::qWaitFor(parse, timeoutMs)) {
        return result;
    }
    return std::nullopt;
}

bool RawHttpsClient::waitClosed(int timeoutMs) {
    return QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::UnconnectedState; },
                           timeoutMs);
}

QByteArray captureClientHello() {
    QTcpServer plain;
    if (!plain.listen(QHostAddress::LocalHost, 0)) {
        return {};
    }
    QSslSocket client;
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), plain.serverPort());
    if (!QTest::qWaitFor([&] { return plain.hasPendingConnections(); }, 5000)) {
        return {};
    }
    std::unique_ptr<QTcpSocket> accepted(plain.nextPendingConnection());
    QByteArray hello;
    auto whole = [&] {
        hello += accepted->readAll();
        if (hello.size() < 5) {
            return false;
        }
        const int length = (static_cast<uchar>(hello[3]) << 8) | static_cast<uchar>(hello[4]);
        return hello.size() >= 5 + length;
    };
    if (!QTest::qWaitFor(whole, 5000)) {
        return {};
    }
    return hello;
}

}  // namespace vf::test
