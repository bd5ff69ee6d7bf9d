#include "app/desktop/instance_lock.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <memory>

#include "app/base/clock.h"
#include "app/base/logging.h"
#include "app/desktop/single_instance.h"
#include "app/net/api/remote_api_routes.h"
#include "app/settings/key_value_store.h"
#include "app/settings/persistence_service.h"

namespace vf {

namespace {

// A lock file without its holder's details (a start that ended between
// making it and writing it) is left alone this long before it counts as
// stale.
constexpr qint64 kBlankLockStaleMs = 10000;

// The lock this process holds, released when the process ends.
std::unique_ptr<QLockFile>& heldLock() {
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

bool take(std::unique_ptr<QLockFile>& lock) {
    if (!lock->tryLock(0)) {
        return false;
    }
    heldLock() = std::move(lock);
    return true;
}

void dropBlankLock(QLockFile& lock, const QString& path) {
    qint64 pid = 0;
    QString host;
    QString app;
    const QDateTime modified = QFileInfo(path).lastModified();
    if (!lock.getLockInfo(&pid, &host, &app) && modified.isValid() &&
        modified.msecsTo(QDateTime::currentDateTime()) > kBlankLockStaleMs) {
        lock.removeStaleLockFile();
    }
}

// Asks the holder to come forward with what it has stored so far: nothing
// while it still makes its identity.
QCoro::Task<bool> askHolder(const QString& settingsFile) {
    PersistenceService stored(JsonFileStore::snapshot(settingsFile));
    std::optional<StoredSecurityContext> identity;
    try {
        identity = stored.readSecurityContext();
    } catch (const std::exception&) {
        co_return false;
    }
    const QString token = stored.readString(keys::appIdentifier).value_or(kDefaultAppIdentifier);
    const int port = stored.readPort();
    const StoredSecurityContext held = *identity;
    co_return co_await handOffToRunningInstance(held, port, token);
}

}  // namespace

QString instanceLockPath(const QString& settingsFile) {
    return QFileInfo(settingsFile).absoluteDir().filePath(QStringLiteral("instance.lock"));
}

QCoro::Task<InstanceClaim> claimInstance(QString settingsFile, int waitMs) {
    makeStoreFolder(settingsFile);
    const QString path = instanceLockPath(settingsFile);
    auto lock = std::make_unique<QLockFile>(path);
    // Only a holder that no longer runs makes a lock stale, however old it is.
    lock->setStaleLockTime(0);
    dropBlankLock(*lock, path);
    if (take(lock)) {
        co_return InstanceClaim::owned;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        loggers::init().warning(QStringLiteral("The data folder takes no lock; starting without"),
                                path);
        co_return InstanceClaim::owned;
    }
    loggers::init().info(
        QStringLiteral("Another start holds the data folder; asking it to come "
                       "forward"));
    const std::shared_ptr<Clock> timers = systemClock();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (co_await askHolder(settingsFile)) {
            loggers::init().info(QStringLiteral("A running instance took over"));
            co_return InstanceClaim::handedOff;
        }
        if (take(lock)) {
            loggers::init().info(QStringLiteral("The start that held the data folder has ended"));
            co_return InstanceClaim::owned;
        }
        if (clock.elapsed() >= waitMs) {
            loggers::init().warning(
                QStringLiteral("The start that holds the data folder did not answer within %1 s")
                    .arg(waitMs / 1000));
            co_return InstanceClaim::holderSilent;
        }
        co_await delayMilliseconds(*timers, kLockHolderAskEveryMs);
    }
}

}  // namespace vf
