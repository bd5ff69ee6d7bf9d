#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <optional>

#include "app/base/app_container.h"
#include "app/base/operation_chain.h"
#include "app/net/peers/favorite_device.h"

namespace vf {

class PersistenceService;

// The paired devices stored under the settings key `devices`, in order.
// Unreadable entries are skipped (with a WARNING); fingerprints come back
// in lower case and ports outside 1..65535 as 41287.
QList<FavoriteDevice> loadFavoriteDevices(const PersistenceService& persistence);
QCoro::Task<> saveFavoriteDevices(PersistenceService& persistence,
                                  const QList<FavoriteDevice>& devices);

// The form a record is stored in: fingerprint in lower case, a port outside
// 1..65535 replaced by the default server port.
FavoriteDevice storedFormOf(FavoriteDevice device);

// Holds the ordered list of paired devices. The list changes only through
// the four actions below; each starts from the list as it is when its turn
// comes (actions run one after another), writes the whole new list, and
// publishes it once the write has succeeded; a failed write leaves the
// state unchanged and reaches the caller. Fingerprints are compared
// exactly; the list holds them in lower case.
class FavoriteDevicesNotifier : public QObject {
    Q_OBJECT
  public:
    explicit FavoriteDevicesNotifier(PersistenceService& persistence, QObject* parent = nullptr);

    const QList<FavoriteDevice>& state() const { return state_; }

    // AddFavoriteDeviceAction: replaces the record with the same fingerprint
    // in place, or appends it.
    QCoro::Task<QList<FavoriteDevice>> addFavoriteDevice(FavoriteDevice device);
    // UpdateFavoriteAddressAction: the record with that fingerprint takes
    // this alias, ip and port (a port outside 1..65535 leaves its port as it
    // is). Nothing is written when nothing changes.
    QCoro::Task<QList<FavoriteDevice>> updateFavoriteAddress(QString fingerprint, QString alias,
                                                             QString ip, int port);
    // RemoveFavoriteDeviceAction: removes every record with that fingerprint
    // (and writes even when none matched).
    QCoro::Task<QList<FavoriteDevice>> removeFavoriteDevice(QString fingerprint);
    // ReorderFavoriteDevicesAction: moves the record at `from` to `to`.
    // Throws std::out_of_range for a position outside the list.
    QCoro::Task<QList<FavoriteDevice>> reorderFavoriteDevices(int from, int to);

    std::optional<FavoriteDevice> findByFingerprint(const QString& fingerprint) const;
    std::optional<FavoriteDevice> findById(const QString& id) const;

  signals:
    void changed();

  private:
    QCoro::Task<QList<FavoriteDevice>> store(QList<FavoriteDevice> next);

    PersistenceService& persistence_;
    QList<FavoriteDevice> state_;
    OperationChain chain_;
};

extern const Provider<FavoriteDevicesNotifier> favoriteDevicesProvider;

}  // namespace vf
