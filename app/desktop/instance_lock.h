#pragma once

#include <QCoroTask>
#include <QString>

namespace vf {

// How long a start waits for the start that holds the data folder to
// answer the hand-off (a first start makes its identity and opens its
// window before its server listens), and how often it asks.
inline constexpr int kLockHolderWaitMs = 15000;
inline constexpr int kLockHolderAskEveryMs = 100;

// What a start found at the lock of the data folder.
enum class InstanceClaim {
    owned,         // this process holds it: the start goes on
    handedOff,     // the holder came forward: this start ends
    holderSilent,  // the holder runs but never answered: this start fails
};

// The lock file beside the settings file.
QString instanceLockPath(const QString& settingsFile);

// Takes the lock of the settings file's folder (made when missing), before
// the settings and the identity are read or made, and holds it until the
// process ends, so that of two starts at the same moment only one makes or
// reads the identity and runs. A lock whose process no longer runs is
// stale and taken over. While another start holds it, that one is asked to
// come forward, with the identity and the port it stored, until it
// answers, the lock comes free, or `waitMs` passed. A folder that takes no
// lock file (read-only) is used without one. Throws StoreError when the
// folder cannot be made.
QCoro::Task<InstanceClaim> claimInstance(QString settingsFile, int waitMs = kLockHolderWaitMs);

}  // namespace vf
