#include <QTest>
#include <memory>

#include "app/net/discovery/probe_queue.h"
#include "tests/support/fake_discovery.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using vf::test::FakeClock;

namespace {

ProbeQueueLimits limitsOf(int inFlight, int queued) {
    ProbeQueueLimits limits;
    limits.maxInFlight = inFlight;
    limits.maxQueued = queued;
    return limits;
}

// Probes that hold their slot for a latency of the fake clock and record
// whether they ran or were dropped.
struct Runner {
    explicit Runner(ProbeQueueLimits limits)
        : queue(std::make_unique<ProbeQueue>([this] { return clock.now().microsSinceEpoch; },
                                             limits)) {}
    // Lets every probe still holding its slot end, so that no probe's
    // coroutine is left suspended on the clock when the test ends.
    ~Runner() {
        for (int i = 0; i < 10000 && clock.pendingTimers() > 0; ++i) {
            clock.advance(1000);
        }
    }

    FakeClock clock;
    std::unique_ptr<ProbeQueue> queue;
    QStringList started, dropped;

    // Not awaited: it runs on by itself.
    void probe(const QString& host, const QString& name, qint64 latencyMs = 100) {
        run(host, name, latencyMs);
    }

  private:
    QCoro::Task<> run(QString host, QString name, qint64 latencyMs) {
        const std::optional<ProbeQueue::Slot> slot = co_await queue->acquire(host);
        if (!slot) {
            dropped << name;
            co_return;
        }
        started << name;
        co_await delayMilliseconds(clock, latencyMs);
    }
};

QStringList names(const QString& prefix, int from, int to) {
    QStringList list;
    for (int i = from; i <= to; ++i) {
        list << prefix + QString::number(i);
    }
    return list;
}

int dropWarnings(const test::LogCapture& log) {
    return static_cast<int>(log.lines().filter(QStringLiteral("discovery probes")).size());
}

}  // namespace

class TestProbeQueue : public QObject {
    Q_OBJECT
  private slots:
    void capsHoldAndTheOldestIsDropped();
    void aFloodingHostCannotPushOutAnother();
    void aSlowHostHoldsItsShareOnly();
    void oneProbePerEndpointInTheWindow_data();
    void oneProbePerEndpointInTheWindow();
    void endpointMemoForgetsAndIsCapped();
    void dropsReportedOnceAMinuteWithTheirCount();
    void waitersGetNoneWhenTheQueueGoes();
};

// Two run, three wait; each newer probe beyond that pushes out the oldest
// waiting one, and the waiting ones run in arrival order.
void TestProbeQueue::capsHoldAndTheOldestIsDropped() {
    Runner r(limitsOf(2, 3));
    for (int i = 0; i < 10; ++i) {
        r.probe(QStringLiteral("10.0.0.9"), QStringLiteral("p") + QString::number(i));
    }
    QCOMPARE(r.started, names(QStringLiteral("p"), 0, 1));
    QCOMPARE(r.dropped, names(QStringLiteral("p"), 2, 6));
    QCOMPARE(r.queue->inFlight(), 2);
    QCOMPARE(r.queue->queued(), 3);
    QCOMPARE(r.queue->dropped(), 5);

    r.clock.advance(100);
    QCOMPARE(r.started, names(QStringLiteral("p"), 0, 1) + names(QStringLiteral("p"), 7, 8));
    r.clock.advance(100);
    QCOMPARE(r.started.last(), QStringLiteral("p9"));
    r.clock.advance(100);
    QCOMPARE(r.queue->inFlight(), 0);
    QCOMPARE(r.queue->queued(), 0);
    QCOMPARE(r.queue->peakInFlight(), 2);
    QCOMPARE(r.queue->peakQueued(), 3);
    QCOMPARE(r.queue->dropped(), 5);

    // Idle again: the next probe starts at once.
    r.probe(QStringLiteral("10.0.0.9"), QStringLiteral("later"));
    QCOMPARE(r.started.last(), QStringLiteral("later"));
}

// A host with one probe waiting behind a flood of another host's is served
// at the next free slot, and the flood's probes are the ones dropped.
void TestProbeQueue::aFloodingHostCannotPushOutAnother() {
    Runner r(limitsOf(1, 4));
    for (int i = 0; i < 10; ++i) {
        r.probe(QStringLiteral("10.0.0.66"), QStringLiteral("a") + QString::number(i));
    }
    r.probe(QStringLiteral("10.0.0.2"), QStringLiteral("peer"));
    for (int i = 10; i < 20; ++i) {
        r.probe(QStringLiteral("10.0.0.66"), QStringLiteral("a") + QString::number(i));
    }
    QVERIFY(!r.dropped.contains(QStringLiteral("peer")));
    QCOMPARE(r.queue->queued(), 4);
    QCOMPARE(r.dropped.size(), 16);

    r.clock.advance(100);  // a0 ends: the flooding host's turn
    r.clock.advance(100);  // then the peer's
    QCOMPARE(r.started,
             (QStringList{QStringLiteral("a0"), QStringLiteral("a17"), QStringLiteral("peer")}));
    r.clock.advance(1000);
    QCOMPARE(r.started.size(), 5);
    QCOMPARE(r.queue->peakInFlight(), 1);
    QCOMPARE(r.queue->peakQueued(), 4);
}

// Probes to one host that take long fill its share of the slots and no
// more: the other hosts' probes start at once beside them, also while the
// slow host has probes waiting, and its waiting ones start as its own end.
void TestProbeQueue::aSlowHostHoldsItsShareOnly() {
    ProbeQueueLimits limits = limitsOf(8, 256);
    limits.maxInFlightPerHost = 2;
    Runner r(limits);
    for (int i = 0; i < 10; ++i) {
        r.probe(QStringLiteral("10.0.0.66"), QStringLiteral("slow") + QString::number(i), 60'000);
    }
    QCOMPARE(r.started, names(QStringLiteral("slow"), 0, 1));
    QCOMPARE(r.queue->inFlightTo(QStringLiteral("10.0.0.66")), 2);
    QCOMPARE(r.queue->queued(), 8);

    for (int i = 0; i < 3; ++i) {
        r.probe(QStringLiteral("10.0.0.") + QString::number(i + 2),
                QStringLiteral("peer") + QString::number(i), 100);
    }
    QCOMPARE(r.started, names(QStringLiteral("slow"), 0, 1) + names(QStringLiteral("peer"), 0, 2));
    // A second probe of a peer takes the peer's second slot at once.
    r.probe(QStringLiteral("10.0.0.2"), QStringLiteral("again"), 100);
    QCOMPARE(r.started.last(), QStringLiteral("again"));
    QCOMPARE(r.queue->inFlight(), 6);

    r.clock.advance(100);  // the peers' probes end; the slow host gains nothing
    QCOMPARE(r.queue->inFlight(), 2);
    QCOMPARE(r.queue->queued(), 8);
    r.clock.advance(60'000 - 100);  // its own end: the next two of it start
    QCOMPARE(r.started.mid(6), names(QStringLiteral("slow"), 2, 3));
    QCOMPARE(r.queue->inFlightTo(QStringLiteral("10.0.0.66")), 2);
    QCOMPARE(r.queue->peakInFlight(), 6);
    QCOMPARE(r.queue->dropped(), 0);
}

void TestProbeQueue::oneProbePerEndpointInTheWindow_data() {
    QTest::addColumn<qint64>("laterMs");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("admitted");
    QTest::newRow("at once") << 0LL << "10.0.0.2:53317" << false;
    QTest::newRow("4.999 s later") << 4999LL << "10.0.0.2:53317" << false;
    QTest::newRow("5 s later") << 5000LL << "10.0.0.2:53317" << true;
    QTest::newRow("another port, at once") << 0LL << "10.0.0.2:53318" << true;
    QTest::newRow("another address, at once") << 0LL << "10.0.0.3:53317" << true;
}

void TestProbeQueue::oneProbePerEndpointInTheWindow() {
    QFETCH(qint64, laterMs);
    QFETCH(QString, endpoint);
    QFETCH(bool, admitted);
    Runner r(ProbeQueueLimits{});
    QVERIFY(r.queue->admit(QStringLiteral("10.0.0.2:53317")));
    r.clock.advance(laterMs);
    QCOMPARE(r.queue->admit(endpoint), admitted);
    // Refused admissions do not restart the window.
    if (!admitted) {
        r.clock.advance(5000 - laterMs);
        QVERIFY(r.queue->admit(endpoint));
    }
}

// Entries older than the window are forgotten; beyond the cap the oldest go
// first, even inside the window.
void TestProbeQueue::endpointMemoForgetsAndIsCapped() {
    ProbeQueueLimits limits;
    limits.maxRememberedEndpoints = 4;
    Runner r(limits);
    for (int i = 0; i < 10; ++i) {
        QVERIFY(r.queue->admit(QStringLiteral("10.0.0.") + QString::number(i) +
                               QStringLiteral(":53317")));
        r.clock.advance(10);
    }
    QCOMPARE(r.queue->rememberedEndpoints(), 4);
    QVERIFY(!r.queue->admit(QStringLiteral("10.0.0.9:53317")));
    QVERIFY(r.queue->admit(QStringLiteral("10.0.0.0:53317")));  // pushed out by the cap

    r.clock.advance(5000);
    QVERIFY(r.queue->admit(QStringLiteral("10.0.0.99:53317")));
    QCOMPARE(r.queue->rememberedEndpoints(), 1);
}

// No warning while a flood goes on for less than a minute; one with the
// count once the queue has drained; none again within the minute, the
// drops meanwhile carried into the next one, which comes at the first drop
// a minute after them.
void TestProbeQueue::dropsReportedOnceAMinuteWithTheirCount() {
    test::LogCapture log;
    Runner r(limitsOf(1, 2));
    const auto flood = [&r](const QString& prefix) {
        for (int i = 0; i < 20; ++i) {
            r.probe(QStringLiteral("10.0.0.66"), prefix + QString::number(i), 1000);
        }
    };
    flood(QStringLiteral("a"));
    QCOMPARE(r.queue->dropped(), 17);
    QCOMPARE(dropWarnings(log), 0);
    r.clock.advance(3000);
    QCOMPARE(r.queue->queued(), 0);
    QCOMPARE(dropWarnings(log), 1);
    QVERIFY2(log.contains(QStringLiteral("Dropped 17 discovery probes: more than 2 were waiting")),
             qPrintable(log.lines().join(QLatin1Char('\n'))));
    QVERIFY(log.contains(QStringLiteral("WARNING")));

    r.clock.advance(1000);
    flood(QStringLiteral("b"));
    r.clock.advance(4000);
    QCOMPARE(dropWarnings(log), 1);

    r.clock.advance(60'000);
    flood(QStringLiteral("c"));
    r.clock.advance(4000);
    QCOMPARE(r.queue->dropped(), 51);
    QCOMPARE(dropWarnings(log), 2);
    QVERIFY(log.contains(QStringLiteral("Dropped 18 discovery probes")));
}

void TestProbeQueue::waitersGetNoneWhenTheQueueGoes() {
    Runner r(limitsOf(1, 4));
    for (int i = 0; i < 3; ++i) {
        r.probe(QStringLiteral("10.0.0.2"), QStringLiteral("p") + QString::number(i));
    }
    r.queue.reset();
    QCOMPARE(r.started, QStringList{QStringLiteral("p0")});
    QCOMPARE(r.dropped, names(QStringLiteral("p"), 1, 2));
    r.clock.advance(100);  // the running probe frees its slot after the queue went
}

QTEST_GUILESS_MAIN(TestProbeQueue)
#include "tst_probe_queue.moc"
