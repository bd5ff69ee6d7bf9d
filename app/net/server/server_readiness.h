#pragma once

#include <QString>
#include <QUrl>
#include <stdexcept>

#include <QCoroTask>

namespace vf {

// The server could not be started: the readiness check failed.
class ServerReadinessError : public std::runtime_error {
  public:
    ServerReadinessError(const QString& message, const QUrl& address)
        : std::runtime_error(message.toStdString()), address_(address) {}
    const QUrl& address() const { return address_; }

  private:
    QUrl address_;
};

struct ReadinessOptions {
    int attempts = 20;
    int delayMs = 50;
    int connectTimeoutMs = 500;
};

// Completes when the server at 127.0.0.1:port answers its own info route
// with 412 (it recognised its own fingerprint); throws ServerReadinessError
// ("HTTPS server did not become ready: " + last error) otherwise.
QCoro::Task<> awaitServerReady(QString fingerprint, int port, ReadinessOptions options = {});

}  // namespace vf
