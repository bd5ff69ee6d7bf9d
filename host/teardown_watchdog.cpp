#include "host/teardown_watchdog.h"

#include <unistd.h>

#include <cstdlib>

namespace vf::host {

namespace {

// Written straight to the descriptor: a stream's lock may be held by the
// very thread that hangs. The logger flushes every line it writes, so
// nothing of it is lost.
void endNow(int code) {
    static constexpr char kText[] =
        "The window did not close in time: the program ends without it\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
    std::_Exit(code);
}

}  // namespace

TeardownWatchdog::TeardownWatchdog(End end) : end_(end ? std::move(end) : End(endNow)) {}

TeardownWatchdog::~TeardownWatchdog() {
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    finished_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TeardownWatchdog::arm(int code, std::chrono::milliseconds bound) {
    if (thread_.joinable()) {
        return;
    }
    thread_ = std::thread([this, code, bound] {
        std::unique_lock lock(mutex_);
        if (!finished_.wait_for(lock, bound, [this] { return done_; })) {
            end_(code);
        }
    });
}

}  // namespace vf::host
