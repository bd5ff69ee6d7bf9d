#pragma once

#include <avahi-common/watch.h>

namespace vf {

// Drives the Avahi client library from the Qt event loop: its I/O watches
// become QSocketNotifiers and its timeouts single-shot QTimers, all on the
// thread that created the adapter.
//
// Callbacks run from the event loop only, never from inside a call of the
// API. Avahi may free or update a watch or a timeout from within its own
// callback. Every watch and timeout must be freed before the adapter goes
// (freeing the Avahi client frees its own).
class AvahiQtPoll {
  public:
    AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll&) = delete;
    AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

    const AvahiPoll* api() const { return &api_; }

  private:
    AvahiPoll api_;
};

}  // namespace vf
