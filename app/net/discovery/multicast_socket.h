#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace vf {

// Failures of the socket layer carry the system's error text.
class MulticastSocketError : public std::runtime_error {
  public:
    explicit MulticastSocketError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// The socket an announcement is sent from, closed when destroyed.
class MulticastSenderSocket {
  public:
    virtual ~MulticastSenderSocket() = default;
    // Binds to 0.0.0.0 on an ephemeral port, address reuse on; throws.
    virtual void bind() = 0;
    virtual void setLoopbackAndHops(bool loopback, int hops) = 0;
    // The outgoing multicast interface, by one of its IPv4 addresses; throws.
    virtual void selectInterface(const QHostAddress& ipv4) = 0;
    // Bytes written, or -1 with `errorString` set.
    virtual qint64 send(const QByteArray& datagram, const QHostAddress& group, quint16 port) = 0;
    virtual QString errorString() const = 0;
};

struct ReceivedDatagram {
    QByteArray payload;
    QHostAddress sender;
};

// The listener's socket, closed when destroyed. `readyRead` says datagrams
// are pending; `failed` reports a socket error outside a read.
class MulticastListenerSocket : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    // Binds to 0.0.0.0 at the port, address reuse on; throws.
    virtual void bind(quint16 port) = 0;
    // Joins the group on the interface with that index; throws.
    virtual void joinGroup(const QHostAddress& group, int interfaceIndex) = 0;
    virtual void setLoopbackAndHops(bool loopback, int hops) = 0;
    virtual bool hasPendingDatagrams() const = 0;
    // The next pending datagram; throws on a socket error.
    virtual ReceivedDatagram receive() = 0;
    // Stops receiving at once (destruction may come later).
    virtual void close() = 0;

  signals:
    void readyRead();
    void failed(const QString& error);
};

class MulticastSocketFactory {
  public:
    virtual ~MulticastSocketFactory() = default;
    virtual std::unique_ptr<MulticastSenderSocket> createSender() = 0;
    virtual std::unique_ptr<MulticastListenerSocket> createListener() = 0;
};

// QUdpSocket, with the interface options set on its descriptor
// (IP_MULTICAST_IF by address, IP_ADD_MEMBERSHIP by interface index).
class SystemMulticastSocketFactory : public MulticastSocketFactory {
  public:
    std::unique_ptr<MulticastSenderSocket> createSender() override;
    std::unique_ptr<MulticastListenerSocket> createListener() override;
};

}  // namespace vf
