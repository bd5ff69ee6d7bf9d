#include "app/net/discovery/mdns/avahi_poll.h"

#include <poll.h>
#include <sys/time.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cmath>
#include <limits>

// The watch and timeout objects the Avahi API hands around; their layout is
// ours to choose.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchEvent wanted = static_cast<AvahiWatchEvent>(0);
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
    // The events being reported while the callback runs; 0 otherwise.
    int happened = 0;
    bool dispatching = false;
    bool freed = false;
};

struct AvahiTimeout {
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    QTimer* timer = nullptr;
    bool dispatching = false;
    bool freed = false;
};

namespace vf {

namespace {

// Notifiers and timers are deleted later: Avahi may free a watch or a
// timeout from the callback that its own notifier or timer is delivering.
void discard(QSocketNotifier* notifier) {
    if (notifier) {
        // Off at once: the descriptor may be closed before the deletion.
        notifier->setEnabled(false);
        notifier->disconnect();
        notifier->deleteLater();
    }
}

void discard(QTimer* timer) {
    if (timer) {
        timer->stop();
        timer->disconnect();
        timer->deleteLater();
    }
}

void applyWantedEvents(AvahiWatch* w) {
    w->read->setEnabled((w->wanted & AVAHI_WATCH_IN) != 0);
    w->write->setEnabled((w->wanted & AVAHI_WATCH_OUT) != 0);
}

void dispatchWatch(AvahiWatch* w) {
    if (w->freed || w->dispatching) {
        return;
    }
    // The notifier only says "readable" or "writable"; poll tells exactly
    // which of the wanted events (and errors or hang-ups) happened.
    pollfd p{w->fd, static_cast<short>(w->wanted), 0};
    if (::poll(&p, 1, 0) <= 0 || p.revents == 0) {
        return;
    }
    w->happened = p.revents;
    w->dispatching = true;
    w->callback(w, w->fd, static_cast<AvahiWatchEvent>(p.revents), w->userdata);
    w->dispatching = false;
    w->happened = 0;
    if (w->freed) {
        delete w;
    }
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent event, AvahiWatchCallback callback,
                     void* userdata) {
    auto* w = new AvahiWatch;
    w->fd = fd;
    w->wanted = event;
    w->callback = callback;
    w->userdata = userdata;
    w->read = new QSocketNotifier(fd, QSocketNotifier::Read);
    w->write = new QSocketNotifier(fd, QSocketNotifier::Write);
    QObject::connect(w->read, &QSocketNotifier::activated, w->read, [w] { dispatchWatch(w); });
    QObject::connect(w->write, &QSocketNotifier::activated, w->write, [w] { dispatchWatch(w); });
    applyWantedEvents(w);
    return w;
}

void watchUpdate(AvahiWatch* w, AvahiWatchEvent event) {
    w->wanted = event;
    applyWantedEvents(w);
}

AvahiWatchEvent watchGetEvents(AvahiWatch* w) {
    return static_cast<AvahiWatchEvent>(w->happened);
}

void watchFree(AvahiWatch* w) {
    discard(w->read);
    discard(w->write);
    w->read = nullptr;
    w->write = nullptr;
    if (w->dispatching) {
        w->freed = true;  // deleted when its callback returns
    } else {
        delete w;
    }
}

// Milliseconds from now until the absolute wall-clock time, rounded up.
int delayUntil(const timeval& when) {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    const double us = (static_cast<double>(when.tv_sec) - static_cast<double>(now.tv_sec)) * 1e6 +
                      (static_cast<double>(when.tv_usec) - static_cast<double>(now.tv_usec));
    if (us <= 0) {
        return 0;
    }
    const double ms = std::ceil(us / 1000.0);
    return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                : static_cast<int>(ms);
}

void arm(AvahiTimeout* t, const timeval* when) {
    if (when) {
        t->timer->start(delayUntil(*when));
    } else {
        t->timer->stop();
    }
}

void fireTimeout(AvahiTimeout* t) {
    if (t->freed) {
        return;
    }
    t->dispatching = true;
    t->callback(t, t->userdata);
    t->dispatching = false;
    if (t->freed) {
        delete t;
    }
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const timeval* when, AvahiTimeoutCallback callback,
                         void* userdata) {
    auto* t = new AvahiTimeout;
    t->callback = callback;
    t->userdata = userdata;
    t->timer = new QTimer;
    t->timer->setSingleShot(true);
    t->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(t->timer, &QTimer::timeout, t->timer, [t] { fireTimeout(t); });
    arm(t, when);
    return t;
}

void timeoutUpdate(AvahiTimeout* t, const timeval* when) {
    arm(t, when);
}

void timeoutFree(AvahiTimeout* t) {
    discard(t->timer);
    t->timer = nullptr;
    if (t->dispatching) {
        t->freed = true;
    } else {
        delete t;
    }
}

}  // namespace

AvahiQtPoll::AvahiQtPoll()
    : api_{this,       &watchNew,   &watchUpdate,   &watchGetEvents,
           &watchFree, &timeoutNew, &timeoutUpdate, &timeoutFree} {}

}  // namespace vf
