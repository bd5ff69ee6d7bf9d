// The poll adapter that drives the Avahi client library from the Qt event
// loop, checked against what Avahi expects of any poll implementation: I/O
// watches with exact events, absolute-time timeouts, and freeing or
// re-arming from inside a callback.
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <QTest>
#include <functional>

#include "app/net/discovery/mdns/avahi_poll.h"

using namespace vf;

namespace {

// Owns both ends of a pipe, so that a watch has real descriptors to report on. An end that is not
// open holds -1, which tells the destructor and closeWriter() to leave it alone.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        // Without O_NONBLOCK the read loop in take() would block the whole test once the pipe is
        // empty.
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
            qFatal("pipe2 failed");
        }
    }
    ~Pipe() {
        closeWriter();
        if (fds[0] >= 0) {
            ::close(fds[0]);
        }
    }
    int reader() const { return fds[0]; }
    int writer() const { return fds[1]; }
    void put() const {
        const char byte = 'x';
        // A failed QCOMPARE here records the failure but returns only from put(), so the calling
        // test still runs on.
        QCOMPARE(::write(fds[1], &byte, 1), 1);
    }
    // Drains the pipe: the loop ends when read() returns -1 on an empty pipe or 0 once the write
    // end is closed.
    void take() const {
        char byte = 0;
        while (::read(fds[0], &byte, 1) == 1) {
        }
    }
    void closeWriter() {
        if (fds[1] >= 0) {
            ::close(fds[1]);
            // Marks the end as closed, so the destructor does not close a descriptor number that
            // may since have been reused.
            fds[1] = -1;
        }
    }
};

// What one watch's callbacks saw.
struct WatchLog {
    // The callback calls through this pointer, so it must be set before the watch can fire. It
    // stands first so that WatchLog{api} fills it and leaves the rest at their defaults.
    const AvahiPoll* api = nullptr;
    int calls = 0;
    int lastEvents = 0;
    int eventsSeenInside = 0;
    std::function<void(AvahiWatch*)> onCall;
};

// Shared by the watch tests. Its userdata is the test's WatchLog, which therefore has to outlive
// the watch. The call is counted before onCall runs, so onCall sees a count that includes the
// current call.
void watchCallback(AvahiWatch* w, int, AvahiWatchEvent event, void* userdata) {
    auto* log = static_cast<WatchLog*>(userdata);
    ++log->calls;
    log->lastEvents = event;
    // Read before onCall, which may free the watch or change its events.
    log->eventsSeenInside = log->api->watch_get_events(w);
    if (log->onCall) {
        log->onCall(w);
    }
}

// What one timeout's callbacks saw. Several logs can share one order list, which then shows the
// sequence in which they fired.
struct TimeoutLog {
    const AvahiPoll* api = nullptr;
    QStringList* order = nullptr;
    QString name;
    int calls = 0;
    std::function<void(AvahiTimeout*)> onCall;
};

void timeoutCallback(AvahiTimeout* t, void* userdata) {
    auto* log = static_cast<TimeoutLog*>(userdata);
    // Counted before onCall, because the repeating timeout decides from this number whether to arm
    // itself again.
    ++log->calls;
    if (log->order) {
        *log->order << log->name;
    }
    if (log->onCall) {
        log->onCall(t);
    }
}

// Gives the absolute wall-clock time that timeouts take, ms from now; a negative ms lies in the
// past. The sum is made in microseconds so that tv_usec carries over: 900000 us plus 120 ms is
// 1020000 us, which becomes one more second and 20000 us.
timeval fromNow(int ms) {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    const long long us = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_usec + ms * 1000LL;
    return timeval{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
}

// Runs the event loop while waiting. A plain sleep would deliver no events, and the checks that
// nothing fired would then prove nothing.
void spin(int ms) {
    QTest::qWait(ms);
}

}  // namespace

class TestAvahiPoll : public QObject {
    Q_OBJECT
  private slots:
    void readWatchReportsItsEventsFromTheLoop();
    void updateChangesTheWantedEvents();
    void hangUpIsReported();
    void watchFreedInsideItsCallback();
    void timeoutsFireInTimeOrder();
    void timeoutsRearmAndFreeFromTheirCallback();
};

void TestAvahiPoll::readWatchReportsItsEventsFromTheLoop() {
    AvahiQtPoll poll;
    const AvahiPoll* api = poll.api();
    Pipe pipe;
    pipe.put();
    WatchLog log{api};
    // Unless the byte is read, the descriptor stays readable and the watch could be reported
    // again, taking the count past 1.
    log.onCall = [&](AvahiWatch*) { pipe.take(); };
    AvahiWatch* w = api->watch_new(api, pipe.reader(), AVAHI_WATCH_IN, &watchCallback, &log);
    QCOMPARE(log.calls, 0);  // never from inside the call
    QTRY_COMPARE(log.calls, 1);
    QCOMPARE(log.lastEvents, static_cast<int>(AVAHI_WATCH_IN));
    QCOMPARE(log.eventsSeenInside, static_cast<int>(AVAHI_WATCH_IN));
    // Outside a callback there is no current event, so the query gives 0, not the last event
    // reported.
    QCOMPARE(static_cast<int>(api->watch_get_events(w)), 0);

    // A second byte shows that the watch stays armed after its callback, with no update call in
    // between.
    pipe.put();
    QTRY_COMPARE(log.calls, 2);
    api->watch_free(w);
}

void TestAvahiPoll::updateChangesTheWantedEvents() {
    AvahiQtPoll poll;
    const AvahiPoll* api = poll.api();
    Pipe pipe;
    WatchLog reader{api};
    reader.onCall = [&](AvahiWatch*) { pipe.take(); };
    // With no events wanted, the byte written next must stay unreported until the update asks for
    // IN.
    AvahiWatch* r = api->watch_new(api, pipe.reader(), static_cast<AvahiWatchEvent>(0),
                                   &watchCallback, &reader);
    pipe.put();
    spin(50);
    QCOMPARE(reader.calls, 0);
    api->watch_update(r, AVAHI_WATCH_IN);
    QTRY_COMPARE(reader.calls, 1);

    // A writable end reports OUT, and only while OUT is wanted.
    WatchLog writer{api};
    // An empty pipe stays writable, so OUT would be reported over and over; dropping it in the
    // first callback is what keeps the count at 1.
    writer.onCall = [&](AvahiWatch* w) { api->watch_update(w, static_cast<AvahiWatchEvent>(0)); };
    AvahiWatch* w = api->watch_new(api, pipe.writer(), AVAHI_WATCH_OUT, &watchCallback, &writer);
    QTRY_COMPARE(writer.calls, 1);
    QCOMPARE(writer.lastEvents, static_cast<int>(AVAHI_WATCH_OUT));
    spin(50);
    QCOMPARE(writer.calls, 1);
    api->watch_free(w);
    api->watch_free(r);
}

void TestAvahiPoll::hangUpIsReported() {
    AvahiQtPoll poll;
    const AvahiPoll* api = poll.api();
    Pipe pipe;
    WatchLog log{api};
    // Avahi stops watching a connection that hung up.
    log.onCall = [&](AvahiWatch* w) { api->watch_update(w, static_cast<AvahiWatchEvent>(0)); };
    AvahiWatch* w = api->watch_new(api, pipe.reader(), AVAHI_WATCH_IN, &watchCallback, &log);
    pipe.closeWriter();
    QTRY_COMPARE(log.calls, 1);
    // Tested as a bit, since other events may be reported together with the hang-up.
    QVERIFY(log.lastEvents & AVAHI_WATCH_HUP);
    api->watch_free(w);
}

void TestAvahiPoll::watchFreedInsideItsCallback() {
    AvahiQtPoll poll;
    const AvahiPoll* api = poll.api();
    Pipe pipe;
    WatchLog log{api};
    log.onCall = [&](AvahiWatch* w) { api->watch_free(w); };
    // The returned pointer is not kept: the callback frees the watch, and a second watch_free() at
    // the end would free it twice.
    api->watch_new(api, pipe.reader(), AVAHI_WATCH_IN, &watchCallback, &log);
    pipe.put();
    QTRY_COMPARE(log.calls, 1);
    // The byte is still there, but the watch is gone.
    pipe.put();
    spin(50);
    QCOMPARE(log.calls, 1);
}

void TestAvahiPoll::timeoutsFireInTimeOrder() {
    AvahiQtPoll poll;
    const AvahiPoll* api = poll.api();
    QStringList order;
    TimeoutLog late{api, &order, QStringLiteral("late")};
    TimeoutLog early{api, &order, QStringLiteral("early")};
    TimeoutLog past{api, &order, QStringLiteral("past")};
    TimeoutLog off{api, &order, QStringLiteral("off")};
    const timeval lateAt = fromNow(120);
    const timeval earlyAt = fromNow(40);
    const timeval pastAt = fromNow(-5000);
    // Created in the order late, early, past, so firing in order of creation would give a
    // different list from the one expected.
    AvahiTimeout* a = api->timeout_new(api, &lateAt, &timeoutCallback, &late);
    AvahiTimeout* b = api->timeout_new(api, &earlyAt, &timeoutCallback, &early);
    AvahiTimeout* c = api->timeout_new(api, &pastAt, &timeoutCallback, &past);
    // A null time creates the timeout disabled; it stays out of the order list until
    // timeout_update() arms it.
    AvahiTimeout* d = api->timeout_new(api, nullptr, &timeoutCallback, &off);
    // Even a time five seconds in the past fires from the loop, not from inside timeout_new().
    QVERIFY(order.isEmpty());
    QTRY_COMPARE(order.size(), 3);
    QCOMPARE(order, (QStringList{QStringLiteral("past"), QStringLiteral("early"),
                                 QStringLiteral("late")}));
    // Each fired once and is disabled afterwards; a disabled one fires once armed.
    spin(50);
    QCOMPARE(order.size(), 3);
    const timeval soon = fromNow(10);
    api->timeout_update(d, &soon);
    QTRY_COMPARE(off.calls, 1);
    // Disarming before the time cancels it.
    const timeval later = fromNow(30);
    api->timeout_update(a, &later);
    api->timeout_update(a, nullptr);
    // Well beyond the 30 ms of the cancelled time, so a timeout that was still armed would have
    // fired by now.
    spin(80);
    QCOMPARE(late.calls, 1);
    // Firing only disables a timeout, so those that have fired must be freed as well.
    for (AvahiTimeout* t : {a, b, c, d}) {
        api->timeout_free(t);
    }
}

void TestAvahiPoll::timeoutsRearmAndFreeFromTheirCallback() {
    AvahiQtPoll poll;
    const AvahiPoll* api = poll.api();
    TimeoutLog repeating{api};
    // Calls 1 and 2 arm the timeout again 5 ms ahead and call 3 frees it, so the adapter has to
    // cope with both while its callback is still running.
    repeating.onCall = [&](AvahiTimeout* t) {
        if (repeating.calls < 3) {
            const timeval next = fromNow(5);
            api->timeout_update(t, &next);
        } else {
            api->timeout_free(t);
        }
    };
    const timeval at = fromNow(5);
    api->timeout_new(api, &at, &timeoutCallback, &repeating);
    QTRY_COMPARE(repeating.calls, 3);
    spin(50);
    QCOMPARE(repeating.calls, 3);
}

QTEST_GUILESS_MAIN(TestAvahiPoll)
#include "tst_avahi_poll.moc"
