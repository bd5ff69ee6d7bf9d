#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "host/teardown_watchdog.h"

using namespace vf::host;
using namespace std::chrono_literals;

class TestTeardownWatchdog : public QObject {
    Q_OBJECT
  private slots:
    void endsOnlyAHangingTeardown_data();
    void endsOnlyAHangingTeardown();
};

void TestTeardownWatchdog::endsOnlyAHangingTeardown_data() {
    QTest::addColumn<bool>("armed");
    QTest::addColumn<int>("teardownMs");  // how long the steps after the loop take
    QTest::addColumn<int>("endedWith");   // -1: the watchdog did not end the program
    QTest::newRow("a teardown past the bound") << true << 2000 << 3;
    QTest::newRow("a teardown within the bound") << true << 0 << -1;
    QTest::newRow("never armed (start failed)") << false << 400 << -1;
}

// The end comes with the loop's exit code, and only when the steps after
// the loop outlast the bound.
void TestTeardownWatchdog::endsOnlyAHangingTeardown() {
    QFETCH(bool, armed);
    QFETCH(int, teardownMs);
    QFETCH(int, endedWith);
    std::atomic<int> ended{-1};
    {
        TeardownWatchdog watchdog([&ended](int code) { ended = code; });
        if (armed) {
            watchdog.arm(3, 200ms);
        }
        // A hanging teardown: the real end never returns, this one does.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(teardownMs);
        while (ended < 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(5ms);
        }
    }
    QCOMPARE(ended.load(), endedWith);
}

QTEST_GUILESS_MAIN(TestTeardownWatchdog)
#include "tst_teardown_watchdog.moc"
