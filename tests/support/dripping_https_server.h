#pragma once

#include <QHostAddress>
#include <QTcpServer>

#include "app/identity/security_context.h"

namespace vf::test {

// An HTTPS server that takes every request and answers it as slowly as a
// client's pause time-outs allow: the reply's header at once, announcing a
// small JSON body that is well within every reply's size cap, then one
// byte of it every `dripMs`. At 300 ms a byte the body would take 20
// minutes, so the reply ends only when the client's deadline ends it.
class DrippingHttpsServer : public QTcpServer {
  public:
    static constexpr int kAnnouncedBodyBytes = 4096;

    DrippingHttpsServer(const StoredSecurityContext& identity,
                        const QHostAddress& address = QHostAddress(QHostAddress::LocalHost),
                        int dripMs = 300);

    quint16 port() const { return serverPort(); }
    // Requests whose header arrived, and connections still open.
    int requests() const { return requests_; }
    int openConnections() const { return open_; }

  protected:
    void incomingConnection(qintptr descriptor) override;

  private:
    const StoredSecurityContext identity_;
    int dripMs_;
    int requests_ = 0;
    int open_ = 0;
};

}  // namespace vf::test
