#include "app/ui/devices/address_lookup_model.h"

#include <QPointer>

#include "app/base/logging.h"
#include "app/ui/devices/address_entry.h"

namespace vf {

namespace {
bool isPortNumber(qint64 port) {
    return port >= 1 && port <= 65535;
}
}  // namespace

AddressLookupModel::AddressLookupModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    changes_.track();
}

void AddressLookupModel::submit(const QString& text) {
    submitTask(text);
}

QCoro::Task<> AddressLookupModel::submitTask(QString text) {
    if (busy_ || closed_) {
        co_return;
    }
    const int port = parts_.currentPort ? parts_.currentPort() : parts_.defaultPort;
    const std::optional<AddressEntry> entry = parseAddressEntry(text, port);
    if (!entry) {
        co_return;
    }
    markBusy();
    std::optional<Device> device;
    QPointer<AddressLookupModel> self(this);
    // A port no server can listen on reaches nobody.
    if (isPortNumber(entry->port) && parts_.fetch) {
        try {
            device = co_await parts_.fetch(entry->ip, static_cast<int>(entry->port));
        } catch (const std::exception& e) {
            loggers::screens().fine(QStringLiteral("Address lookup failed: ") +
                                    QString::fromUtf8(e.what()));
        }
    }
    if (!self || self->closed_) {
        co_return;
    }
    if (!device) {
        self->markFailed();
        co_return;
    }
    const std::function<void(Device)> requestPairing = self->parts_.requestPairing;
    self->closed_ = true;
    self->changes_.notify();
    if (requestPairing) {
        requestPairing(*device);
    }
}

void AddressLookupModel::cancel() {
    if (!closed_) {
        closed_ = true;
        changes_.notify();
    }
}

void AddressLookupModel::markBusy() {
    busy_ = true;
    changes_.notify();
}

void AddressLookupModel::markFailed() {
    busy_ = false;
    failed_ = true;
    changes_.notify();
}

}  // namespace vf
