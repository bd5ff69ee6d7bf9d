#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vf::host {

// Bounds the program's last steps, after the event loop has ended: once
// armed, a thread of its own calls `end` with the exit code when the
// watchdog is not destroyed within the bound. Qt Quick's threaded render
// loop can wait forever for its thread when the window is destroyed while
// a frame is in flight; the application has ended everything of its own by
// then, so ending the process there loses nothing.
class TeardownWatchdog {
  public:
    using End = std::function<void(int code)>;

    // `end` defaults to a line on the standard error and std::_Exit.
    explicit TeardownWatchdog(End end = {});
    ~TeardownWatchdog();
    TeardownWatchdog(const TeardownWatchdog&) = delete;
    TeardownWatchdog& operator=(const TeardownWatchdog&) = delete;

    // Starts the count; a second call does nothing.
    void arm(int code, std::chrono::milliseconds bound);

  private:
    End end_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace vf::host
