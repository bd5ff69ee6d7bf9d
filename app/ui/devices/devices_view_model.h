#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/net/peers/favorite_device.h"
#include "app/net/peers/wire_records.h"
#include "app/ui/components/dialog_opener.h"
#include "app/ui/components/property_changes.h"
#include "app/ui/devices/address_lookup_model.h"
#include "app/ui/devices/devices_layout.h"
#include "app/ui/devices/paired_devices_model.h"
#include "app/ui/devices/unpaired_devices_model.h"

namespace vf {

class AppScreens;
class FavoriteDevicesNotifier;
class SettingsNotifier;

// The running incoming show, as far as editing its source's permissions
// reaches it.
struct IncomingShowControl {
    // The paired-device id the running incoming show was started under, or
    // none without one.
    std::function<std::optional<QString>()> runningPairId;
    // The source gains or loses remote control; the show goes on.
    std::function<void(bool allowControl)> setSourceControl;
    // Ends the show, tells the source and returns to the first screen.
    std::function<QCoro::Task<>()> endSession;
};

// After a paired device's permissions were edited: the show it runs here
// keeps going with its remote control adjusted while it may still start
// shows, and ends otherwise. Nothing happens for any other device's show.
QCoro::Task<> syncIncomingShowPermissions(const IncomingShowControl& incoming,
                                          const FavoriteDevice& copy);

// The unpaired devices: the nearby ones, in their order, whose fingerprint
// no paired device has (wherever that one was last seen).
QList<Device> unpairedDevices(const QList<Device>& nearby, const QList<FavoriteDevice>& paired);

// The devices page and the add-device dialogs: this
// device's name and its renaming, the paired devices in the user's order
// with their editing, removal and reordering, and the nearby devices that
// can be paired.
//
// Start-up makes one per engine, as a child of the engine, and feeds it the
// running server's alias and the nearby devices.
class DevicesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString thisDeviceName READ thisDeviceName NOTIFY thisDeviceNameChanged)
    Q_PROPERTY(bool hasPairedDevices READ hasPairedDevices NOTIFY hasPairedDevicesChanged)
    Q_PROPERTY(vf::PairedDevicesModel* pairedDevices READ pairedDevices CONSTANT)
    Q_PROPERTY(vf::UnpairedDevicesModel* unpairedDevices READ unpairedDevices CONSTANT)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
  public:
    struct Parts {
        std::shared_ptr<AppScreens> screens;
        std::shared_ptr<FavoriteDevicesNotifier> paired;
        std::shared_ptr<SettingsNotifier> settings;
        // The one-line text dialog: the text trimmed, or none.
        std::function<QCoro::Task<std::optional<QString>>(QString title, QString initial)> askText;
        // Restarts the server with this alias and port and writes back what
        // it uses; throws on failure.
        std::function<QCoro::Task<>(QString alias, int port)> restartServer;
        // Empties the nearby list and starts a quick scan (not awaited).
        std::function<void()> rescanAfterRename;
        // The edit-device dialog: the edited copy, or none.
        std::function<QCoro::Task<std::optional<FavoriteDevice>>(FavoriteDevice)> editDevice;
        IncomingShowControl incoming;
        // A smart scan with the default flags (not awaited).
        std::function<void()> smartScan;
        // The scan button: a forced smart scan (not awaited).
        std::function<void()> refreshNearby;
        // Starts pairing, with or without the question first (not awaited).
        std::function<void(Device, bool confirm)> requestPairing;
        // Opens a dialog of the screens with its properties; its result, or
        // none when it was dismissed.
        DialogOpener openDialog;
        // The address lookup's request: the description at ip:port, with
        // announce; none when nothing usable answered.
        std::function<QCoro::Task<std::optional<Device>>(QString ip, int port)> fetchPeerInfo;
    };

    explicit DevicesViewModel(Parts parts, QObject* parent = nullptr);

    // The view model made for `engine`, or null when start-up made none.
    static DevicesViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // The running server's alias, or "-" while none runs.
    QString thisDeviceName() const { return serverAlias_.value_or(QStringLiteral("-")); }
    bool hasPairedDevices() const { return list_.rowCount() > 0; }
    PairedDevicesModel* pairedDevices() { return &list_; }
    const QList<Device>& unpaired() const { return unpaired_.devices(); }
    UnpairedDevicesModel* unpairedDevices() { return &unpaired_; }
    bool scanning() const { return scanning_; }

    // The watched inputs.
    void setServerAlias(std::optional<QString> alias);
    void setNearbyDevices(QList<Device> devices, bool scanning);

    Q_INVOKABLE vf::DevicesLayout layout(qreal windowWidth, qreal pageWidth) const {
        return DevicesLayout::forWidths(windowWidth, pageWidth);
    }
    // The Material Icons ligature of a device type.
    Q_INVOKABLE static QString deviceTypeIcon(int type);
    // The page is built (true) or gone (false).
    Q_INVOKABLE void setPageShown(bool shown) { pageShown_ = shown; }

    // A drop in the paired list: the old index and the drag's new index,
    // counted before the device is taken out.
    Q_INVOKABLE void moveDevice(int oldIndex, int newIndex) { list_.drop(oldIndex, newIndex); }
    Q_INVOKABLE void renameThisDevice();
    QCoro::Task<> renameThisDeviceTask();
    // The paired device at its place in the shown list.
    Q_INVOKABLE void removePairedDevice(int index);
    QCoro::Task<> removePairedDeviceTask(int index);
    Q_INVOKABLE void editPairedDevice(int index);
    QCoro::Task<> editPairedDeviceTask(int index);

    // The add-device dialog: its first frame, the scan button, a tap.
    Q_INVOKABLE void startAddDeviceScan();
    Q_INVOKABLE void refreshNearbyDevices();
    Q_INVOKABLE void pairWithNearbyDevice(int index);
    // The add-device dialog; its last entry goes on to the address lookup.
    Q_INVOKABLE void openAddDeviceDialog();
    QCoro::Task<> openAddDeviceDialogTask();
    // The address lookup dialog's state, owned by the caller.
    Q_INVOKABLE vf::AddressLookupModel* newAddressLookup();

  signals:
    void thisDeviceNameChanged();
    void hasPairedDevicesChanged();
    void scanningChanged();

  private:
    void pairedChanged();
    std::optional<FavoriteDevice> shownDeviceAt(int index) const;

    Parts parts_;
    PairedDevicesModel list_;
    std::optional<QString> serverAlias_;
    QList<Device> nearby_;
    UnpairedDevicesModel unpaired_;
    bool scanning_ = false;
    bool pageShown_ = false;
    PropertyChanges changes_{this};
};

}  // namespace vf
