#include "app/net/discovery/multicast_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QVariant>
#include <cerrno>
#include <cstring>

namespace vf {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

void bindUdp(QUdpSocket& socket, quint16 port) {
    if (!socket.bind(QHostAddress::AnyIPv4, port,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        throw MulticastSocketError(socket.errorString());
    }
}

void setLoopbackAndHopsOn(QUdpSocket& socket, bool loopback, int hops) {
    socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, QVariant(loopback ? 1 : 0));
    socket.setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(hops));
}

class SystemSenderSocket : public MulticastSenderSocket {
  public:
    void bind() override { bindUdp(socket_, 0); }
    void setLoopbackAndHops(bool loopback, int hops) override {
        setLoopbackAndHopsOn(socket_, loopback, hops);
    }
    void selectInterface(const QHostAddress& ipv4) override {
        bool ok = false;
        const quint32 value = ipv4.toIPv4Address(&ok);
        if (!ok) {
            throw MulticastSocketError(QStringLiteral("Not an IPv4 address: ") + ipv4.toString());
        }
        in_addr address{};
        address.s_addr = htonl(value);
        if (::setsockopt(static_cast<int>(socket_.socketDescriptor()), IPPROTO_IP, IP_MULTICAST_IF,
                         &address, sizeof(address)) != 0) {
            throw MulticastSocketError(systemError());
        }
    }
    qint64 send(const QByteArray& datagram, const QHostAddress& group, quint16 port) override {
        return socket_.writeDatagram(datagram, group, port);
    }
    QString errorString() const override { return socket_.errorString(); }

  private:
    QUdpSocket socket_;
};

class SystemListenerSocket : public MulticastListenerSocket {
  public:
    SystemListenerSocket() {
        connect(&socket_, &QUdpSocket::readyRead, this, &MulticastListenerSocket::readyRead);
        connect(&socket_, &QUdpSocket::errorOccurred, this,
                [this] { emit failed(socket_.errorString()); });
    }
    void bind(quint16 port) override { bindUdp(socket_, port); }
    void joinGroup(const QHostAddress& group, int interfaceIndex) override {
        bool ok = false;
        const quint32 value = group.toIPv4Address(&ok);
        if (!ok || !group.isMulticast()) {
            throw MulticastSocketError(QStringLiteral("Not an IPv4 multicast group: ") +
                                       group.toString());
        }
        ip_mreqn request{};
        request.imr_multiaddr.s_addr = htonl(value);
        request.imr_address.s_addr = htonl(INADDR_ANY);
        request.imr_ifindex = interfaceIndex;
        if (::setsockopt(static_cast<int>(socket_.socketDescriptor()), IPPROTO_IP,
                         IP_ADD_MEMBERSHIP, &request, sizeof(request)) != 0) {
            throw MulticastSocketError(systemError());
        }
    }
    void setLoopbackAndHops(bool loopback, int hops) override {
        setLoopbackAndHopsOn(socket_, loopback, hops);
    }
    bool hasPendingDatagrams() const override { return socket_.hasPendingDatagrams(); }
    ReceivedDatagram receive() override {
        const QNetworkDatagram datagram = socket_.receiveDatagram();
        if (!datagram.isValid()) {
            throw MulticastSocketError(socket_.errorString());
        }
        return {datagram.data(), datagram.senderAddress()};
    }
    void close() override { socket_.close(); }

  private:
    QUdpSocket socket_;
};

}  // namespace

std::unique_ptr<MulticastSenderSocket> SystemMulticastSocketFactory::createSender() {
    return std::make_unique<SystemSenderSocket>();
}

std::unique_ptr<MulticastListenerSocket> SystemMulticastSocketFactory::createListener() {
    return std::make_unique<SystemListenerSocket>();
}

}  // namespace vf
