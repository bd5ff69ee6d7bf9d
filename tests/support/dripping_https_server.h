#pragma once

#include <QHostAddress>
#include <QTcpServer>

#include "app/core/identity/security_context.h"

namespace vf::test {

// An HTTPS server that takes every request and answers it as slowly as a
// client's pause time-outs allow: the reply's header at once, then one
// byte of its JSON body every `dripMs`, never reaching the end.
class DrippingHttpsServer : public QTcpServer {
  public:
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
