#pragma once

#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "app/net/peers/wire_records.h"
#include "app/ui/components/property_changes.h"

namespace vf {

// The address lookup dialog's state: idle, busy (a lookup runs), or idle
// with the failure line. A found device closes the dialog and pairing
// starts with its question; a dialog closed meanwhile drops the result.
class AddressLookupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the devices page's view model")
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(int defaultPort READ defaultPort CONSTANT)
    Q_PROPERTY(bool closed READ closed NOTIFY closedChanged)
  public:
    struct Parts {
        int defaultPort = 0;  // the settings' port when the dialog was built
        // The port setting now.
        std::function<int()> currentPort;
        // Asks ip:port for its description, announcing this device; none
        // when nothing usable answered.
        std::function<QCoro::Task<std::optional<Device>>(QString ip, int port)> fetch;
        // Starts pairing with the question first; not awaited.
        std::function<void(Device)> requestPairing;
    };

    explicit AddressLookupModel(Parts parts, QObject* parent = nullptr);

    bool busy() const { return busy_; }
    bool failed() const { return failed_; }
    bool closed() const { return closed_; }
    int defaultPort() const { return parts_.defaultPort; }

    // Submit or Enter with the field's text as typed.
    Q_INVOKABLE void submit(const QString& text);
    QCoro::Task<> submitTask(QString text);
    // The dialog closed (Cancel or otherwise).
    Q_INVOKABLE void cancel();

    void markBusy();
    void markFailed();

  signals:
    void busyChanged();
    void failedChanged();
    void closedChanged();

  private:
    Parts parts_;
    bool busy_ = false;
    bool failed_ = false;
    bool closed_ = false;
    PropertyChanges changes_{this};
};

}  // namespace vf
