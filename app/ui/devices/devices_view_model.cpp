#include "app/ui/devices/devices_view_model.h"

#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include "app/base/log_text.h"
#include "app/ui/components/engine_singleton.h"

#include "app/base/logging.h"
#include "app/desktop/app_screens.h"
#include "app/i18n/locale_settings.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/settings/settings_notifier.h"

namespace vf {

namespace {

// Kept out of the coroutine: GCC 12 cannot put a braced list with string
// literals in a coroutine frame.
QString deleteQuestion(const TextCatalog& t, const QString& name) {
    return t.format("deleteNameQuestion", {{"name", name}});
}

}  // namespace

QCoro::Task<> syncIncomingShowPermissions(const IncomingShowControl& incoming,
                                          const FavoriteDevice& copy) {
    const std::optional<QString> running =
        incoming.runningPairId ? incoming.runningPairId() : std::nullopt;
    if (!running || *running != copy.id) {
        co_return;
    }
    if (copy.allowStartShow) {
        if (incoming.setSourceControl) {
            incoming.setSourceControl(copy.allowControlShow);
        }
    } else if (incoming.endSession) {
        co_await incoming.endSession();
    }
}

QList<Device> unpairedDevices(const QList<Device>& nearby, const QList<FavoriteDevice>& paired) {
    QSet<QString> pairedFingerprints;
    for (const FavoriteDevice& device : paired) {
        pairedFingerprints.insert(device.fingerprint);
    }
    QList<Device> result;
    for (const Device& device : nearby) {
        if (!pairedFingerprints.contains(device.fingerprint)) {
            result << device;
        }
    }
    return result;
}

DevicesViewModel::DevicesViewModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    list_.setReorderHandler([paired = parts_.paired](int from, int to) -> QCoro::Task<> {
        if (paired) {
            co_await paired->reorderFavoriteDevices(from, to);
        }
    });
    if (parts_.paired) {
        connect(parts_.paired.get(), &FavoriteDevicesNotifier::changed, this,
                &DevicesViewModel::pairedChanged);
    }
    pairedChanged();
    changes_.track();
}

DevicesViewModel* DevicesViewModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    return engineSingleton<DevicesViewModel>(engine);
}

void DevicesViewModel::pairedChanged() {
    list_.setItems(parts_.paired ? parts_.paired->state() : QList<FavoriteDevice>());
    unpaired_.setDevices(vf::unpairedDevices(nearby_, list_.items()));
    changes_.notify();
}

QString DevicesViewModel::deviceTypeIcon(int type) {
    switch (static_cast<DeviceType>(type)) {
        case DeviceType::Android:
            return QStringLiteral("phone_android");
        case DeviceType::Ios:
            return QStringLiteral("phone_iphone");
        case DeviceType::Mac:
            return QStringLiteral("laptop_mac");
        case DeviceType::Windows:
            return QStringLiteral("desktop_windows");
        case DeviceType::Linux:
            return QStringLiteral("computer");
        case DeviceType::ThisDevice:
            return QStringLiteral("devices");
        case DeviceType::Unknown:
            break;
    }
    return QStringLiteral("devices_other");
}

void DevicesViewModel::setServerAlias(std::optional<QString> alias) {
    if (serverAlias_ != alias) {
        serverAlias_ = std::move(alias);
        changes_.notify();
    }
}

void DevicesViewModel::setNearbyDevices(QList<Device> devices, bool scanning) {
    nearby_ = std::move(devices);
    scanning_ = scanning;
    unpaired_.setDevices(
        vf::unpairedDevices(nearby_, parts_.paired ? parts_.paired->state() : list_.items()));
    changes_.notify();
}

std::optional<FavoriteDevice> DevicesViewModel::shownDeviceAt(int index) const {
    if (index < 0 || index >= list_.items().size()) {
        return std::nullopt;
    }
    return list_.items().at(index);
}

void DevicesViewModel::renameThisDevice() {
    renameThisDeviceTask();
}

QCoro::Task<> DevicesViewModel::renameThisDeviceTask() {
    if (!parts_.settings || !parts_.askText) {
        co_return;
    }
    const std::shared_ptr<SettingsNotifier> settings = parts_.settings;
    const QString deviceName = settings->state().deviceName;
    const int port = settings->state().port;
    QPointer<DevicesViewModel> self(this);
    const std::optional<QString> entered =
        co_await parts_.askText(currentTranslations().text("deviceName"), deviceName);
    const QString name = entered ? entered->trimmed() : QString();
    if (!self || name.isEmpty() || name == deviceName) {
        co_return;
    }
    const auto restartServer = parts_.restartServer;
    const auto rescan = parts_.rescanAfterRename;
    co_await settings->setDeviceName(name);
    try {
        if (restartServer) {
            co_await restartServer(name, port);
        }
    } catch (const std::exception& e) {
        loggers::screens().warning(QStringLiteral("Restarting the server after renaming failed"),
                                   QString::fromUtf8(e.what()));
        co_return;
    }
    if (rescan) {
        rescan();
    }
}

void DevicesViewModel::removePairedDevice(int index) {
    removePairedDeviceTask(index);
}

QCoro::Task<> DevicesViewModel::removePairedDeviceTask(int index) {
    const std::optional<FavoriteDevice> device = shownDeviceAt(index);
    if (!device || !parts_.screens || !parts_.paired) {
        co_return;
    }
    const std::shared_ptr<FavoriteDevicesNotifier> paired = parts_.paired;
    const TextCatalog& t = currentTranslations();
    const QString question = deleteQuestion(t, shownPeerText(device->displayName()));
    QPointer<DevicesViewModel> self(this);
    const std::optional<bool> confirmed =
        co_await parts_.screens->showConfirmDialog(question, t.text("actionCannotBeUndone"));
    if (confirmed != true || !self || !self->pageShown_) {
        co_return;
    }
    co_await paired->removeFavoriteDevice(device->fingerprint);
}

void DevicesViewModel::editPairedDevice(int index) {
    editPairedDeviceTask(index);
}

QCoro::Task<> DevicesViewModel::editPairedDeviceTask(int index) {
    const std::optional<FavoriteDevice> device = shownDeviceAt(index);
    if (!device || !parts_.editDevice || !parts_.paired) {
        co_return;
    }
    const std::shared_ptr<FavoriteDevicesNotifier> paired = parts_.paired;
    const IncomingShowControl incoming = parts_.incoming;
    const std::optional<FavoriteDevice> copy = co_await parts_.editDevice(*device);
    if (!copy) {
        co_return;
    }
    co_await paired->addFavoriteDevice(*copy);
    co_await syncIncomingShowPermissions(incoming, *copy);
}

void DevicesViewModel::startAddDeviceScan() {
    if (parts_.smartScan) {
        parts_.smartScan();
    }
}

void DevicesViewModel::refreshNearbyDevices() {
    if (parts_.refreshNearby) {
        parts_.refreshNearby();
    }
}

void DevicesViewModel::pairWithNearbyDevice(int index) {
    if (index >= 0 && index < unpaired().size() && parts_.requestPairing) {
        parts_.requestPairing(unpaired().at(index), false);
    }
}

void DevicesViewModel::openAddDeviceDialog() {
    openAddDeviceDialogTask();
}

QCoro::Task<> DevicesViewModel::openAddDeviceDialogTask() {
    const auto openDialog = parts_.openDialog;
    if (!openDialog) {
        co_return;
    }
    QPointer<DevicesViewModel> self(this);
    const std::optional<QVariant> choice =
        co_await openDialog(DialogKind::AddDevice, QVariantMap());
    if (!self || !choice || choice->toString() != QLatin1String("lookup")) {
        co_return;
    }
    AddressLookupModel* lookup = newAddressLookup();
    QJSEngine::setObjectOwnership(lookup, QJSEngine::CppOwnership);
    const std::unique_ptr<AddressLookupModel> owned(lookup);
    QVariantMap properties;
    properties.insert(QStringLiteral("lookup"), QVariant::fromValue(lookup));
    co_await openDialog(DialogKind::AddByAddress, std::move(properties));
    lookup->cancel();
}

AddressLookupModel* DevicesViewModel::newAddressLookup() {
    AddressLookupModel::Parts parts;
    const std::shared_ptr<SettingsNotifier> settings = parts_.settings;
    parts.defaultPort = settings ? settings->state().port : 0;
    parts.currentPort = [settings, port = parts.defaultPort] {
        return settings ? settings->state().port : port;
    };
    parts.fetch = parts_.fetchPeerInfo;
    const auto requestPairing = parts_.requestPairing;
    parts.requestPairing = [requestPairing](Device device) {
        if (requestPairing) {
            requestPairing(std::move(device), true);
        }
    };
    auto* lookup = new AddressLookupModel(std::move(parts));
    QJSEngine::setObjectOwnership(lookup, QJSEngine::JavaScriptOwnership);
    return lookup;
}

}  // namespace vf
