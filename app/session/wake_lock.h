#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>
#include <optional>

#include "app/base/app_container.h"

namespace vf {

// Keeps the screen on while a show runs. Switching it on or off never
// throws: a failure is logged at WARNING and the show goes on.
class WakeLock {
  public:
    virtual ~WakeLock() = default;
    virtual QCoro::Task<> acquire() = 0;
    virtual QCoro::Task<> release() = 0;
};

// The desktop's screen saver (org.freedesktop.ScreenSaver on the session
// bus): Inhibit on, UnInhibit with its cookie off. Each call waits at most
// 2 s for its answer.
class ScreenSaverWakeLock final : public WakeLock {
  public:
    static constexpr int kCallTimeoutMs = 2000;

    // The session bus unless told.
    explicit ScreenSaverWakeLock(std::optional<QDBusConnection> bus = std::nullopt);

    QCoro::Task<> acquire() override;
    QCoro::Task<> release() override;
    bool isHeld() const { return cookie_.has_value(); }

  private:
    QDBusConnection bus_;
    std::optional<uint> cookie_;
    bool acquiring_ = false;
    bool wanted_ = false;  // on since the last acquire, off since the last release
};

extern const Provider<WakeLock> wakeLockProvider;

}  // namespace vf
