#pragma once

#include <avahi-client/client.h>
#include <avahi-common/strlst.h>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>

#include "app/net/discovery/mdns/avahi_poll.h"
#include "app/net/discovery/mdns/mdns_backend.h"

namespace vf {

// The text attributes of a resolved service's TXT record as the library
// hands them over: "key=value" entries as key and value, a key without "="
// with a null value; entries it cannot split are skipped.
MdnsTextAttributes mdnsTextAttributesOf(AvahiStringList* list);

// One connection of the Avahi client library to the daemon, shared by the
// advertisements and browsers made on it.
class AvahiConnection : public QObject {
    Q_OBJECT
  public:
    AvahiConnection();
    ~AvahiConnection() override;

    // The client while the connection is usable; null after a failure.
    AvahiClient* client() const { return failed_ ? nullptr : client_; }
    bool failed() const { return failed_; }
    const QString& error() const { return error_; }

    // Waits until the daemon runs (its host name established); throws a
    // platform error with `code` and the daemon's error, or when it does not
    // get there within 10 s.
    static QCoro::Task<> waitRunning(std::shared_ptr<AvahiConnection> connection, QString code);

  signals:
    void stateChanged();
    // The connection broke; the library's objects on it are gone.
    void lost(const QString& error);

  private:
    static void onClientState(AvahiClient* client, AvahiClientState state, void* userdata);
    void dropClient();

    AvahiQtPoll poll_;
    AvahiClient* client_ = nullptr;
    bool running_ = false;
    bool failed_ = false;
    QString error_;
};

// The DNS-SD component on the system's avahi-daemon, reached through the
// Avahi client library over the system D-Bus (DBUS_SYSTEM_BUS_ADDRESS when
// set) and driven from the Qt event loop.
//
// One client connection serves every advertisement and browser. When the
// daemon is missing, ready() fails with its error; when the connection
// breaks, every object on it reports a stream error and the next object
// created opens a new connection.
//
// Mapping of Avahi's events: an entry group that is established is
// Started, one in collision (or a name already taken on this daemon) is
// NameAlreadyExists, a failed one a stream error. A browser reports each
// service name once as Found and as Lost when its last interface has lost
// it; a resolver's answer is Resolved (IPv4 address, port, text attributes)
// and its failure a resolve-failure stream error, so browsing goes on. A
// failing browser or client is a stream error that ends the browse.
class AvahiMdnsBackend : public MdnsBackend {
  public:
    AvahiMdnsBackend();
    ~AvahiMdnsBackend() override;

    std::shared_ptr<MdnsAdvertisement> createAdvertisement(const MdnsServiceSpec& spec) override;
    std::shared_ptr<MdnsBrowser> createBrowser(const QString& type) override;

  private:
    std::shared_ptr<AvahiConnection> connection();

    std::shared_ptr<AvahiConnection> connection_;
};

// Avahi's rule for the next name after a collision: "Name" becomes
// "Name #2", "Name #2" becomes "Name #3"; the result stays within 63 bytes.
QString alternativeServiceName(const QString& name);

}  // namespace vf
