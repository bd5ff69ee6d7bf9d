// Restoring and saving the main window's geometry: the default size of a
// first start, the stored geometry only on a display that still exists,
// the older keys, and the 300 ms save after the last move.

#include <QtTest>

#include "app/desktop/window_geometry.h"
#include "app/desktop/window_watcher.h"
#include "app/settings/persistence_service.h"
#include "tests/desktop/desktop_fakes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/locale_hooks.h"
#include "tests/support/memory_store.h"
#include "tests/support/test_helpers.h"

using namespace vf;

using Displays = QList<DisplayInfo>;
using Seeds = QList<std::pair<QString, StoreValue>>;
// The aliases are needed because the macro takes a single argument, and the comma inside
// std::pair<QString, StoreValue> would split it in two. The declarations let QTest carry these
// types as table columns.
Q_DECLARE_METATYPE(Displays)
Q_DECLARE_METATYPE(Seeds)
Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

// Key of the current format, one JSON text with x, y, width and height. The older format keeps
// four separate numbers under window_pos_x, window_pos_y, window_width and window_height.
const QString kDimensions = QStringLiteral("window_dimensions");

// A persistence service over a store in memory, together with fake displays and a fake window. The
// pointer store does not own anything: the service does, so it is valid only while persistence
// lives.
struct Rig {
    test::MemoryStore* store = nullptr;
    std::unique_ptr<PersistenceService> persistence;
    test::FakeDisplays displays;
    test::FakeWindowManager window;

    explicit Rig(const Seeds& seeds = {}, Displays screens = {test::fullHdWithPanel()}) {
        auto memory = std::make_unique<test::MemoryStore>();
        // Taken before the move below, after which memory is empty.
        store = memory.get();
        for (const auto& [key, value] : seeds) {
            // Seeding does not count as a write: restore expects the list of writes to be empty
            // even in rows with seeds.
            store->put(key, value);
        }
        persistence = std::make_unique<PersistenceService>(std::move(memory), test::noLocale());
        displays.displays = std::move(screens);
    }
};

}  // namespace

class TestWindowGeometry : public QObject {
    Q_OBJECT
  private slots:
    void restore_data();
    void restore();
    void readsStoredAndOlderKeys_data();
    void readsStoredAndOlderKeys();
    void halfOpenDisplayEdges_data();
    void halfOpenDisplayEdges();
    void burstOfMovesWritesOnceAfterTheLast();
    void noSaveWhileClosing();
    void fullScreenGeometryIsNeverSaved_data();
    void fullScreenGeometryIsNeverSaved();
    void failedSaveIsLoggedAndTheNextMoveTriesAgain();
    void offScreenPositionIsNotWritten();
    void writesDoubles();
};

void TestWindowGeometry::restore_data() {
    QTest::addColumn<Displays>("displays");
    // Stored values to start from. The column positions says whether the window system lets a
    // program place its windows, and the later columns hold the expected outcome.
    QTest::addColumn<Seeds>("seeds");
    QTest::addColumn<bool>("positions");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<std::optional<QPoint>>("position");  // none: centred (or left alone)
    QTest::addColumn<bool>("centred");

    const Displays fullHd{test::fullHdWithPanel()};
    const std::optional<QPoint> none;
    QTest::newRow("first start on 1920x1080 with a panel")
        << fullHd << Seeds{} << true << QSize(820, 680) << none << true;
    // The panel leaves 600 of the 640 rows. The default 820x680 is cut to that height, while its
    // width fits and stays.
    QTest::newRow("small visible area 1024x600")
        << Displays{{QSize(1024, 640), QPoint(0, 0), QSize(1024, 600)}} << Seeds{} << true
        << QSize(820, 600) << none << true;
    // Cutting the default to the display would give 320x480, but the minimum of 400x500 wins, so
    // the window ends up larger than the display.
    QTest::newRow("display smaller than the minimum")
        << Displays{{QSize(320, 480), QPoint(0, 0), QSize(320, 480)}} << Seeds{} << true
        << QSize(400, 500) << none << true;
    // Without a visible area the full size is the limit: 820 is cut to 800 and 680 to 600.
    QTest::newRow("no visible area reported: the full size")
        << Displays{{QSize(800, 600), std::nullopt, std::nullopt}} << Seeds{} << true
        << QSize(800, 600) << none << true;
    QTest::newRow("stored on a display, integers accepted")
        << fullHd
        << Seeds{{kDimensions, QStringLiteral(R"({"x":10,"y":10,"width":900,"height":700})")}}
        << true << QSize(900, 700) << std::optional<QPoint>(QPoint(10, 10)) << false;
    QTest::newRow("stored as doubles")
        << fullHd
        << Seeds{{kDimensions,
                  QStringLiteral(R"({"x":120.0,"y":80.0,"width":820.0,"height":680.0})")}}
        << true << QSize(820, 680) << std::optional<QPoint>(QPoint(120, 80)) << false;
    // x = 2500 lies beyond the only display, which ends at 1920. Size and position are dropped
    // together, so the stored 900x700 is not kept either.
    QTest::newRow("stored on a monitor no longer connected")
        << fullHd
        << Seeds{{kDimensions, QStringLiteral(R"({"x":2500,"y":100,"width":900,"height":700})")}}
        << true << QSize(820, 680) << none << true;
    // The second monitor covers x from 1920 up to but not including 3200, so 2000 is on it and the
    // stored geometry is restored whole.
    QTest::newRow("stored on the second of two monitors")
        << Displays{test::fullHdWithPanel(),
                    {QSize(1280, 1024), QPoint(1920, 0), QSize(1280, 1024)}}
        << Seeds{{kDimensions, QStringLiteral(R"({"x":2000,"y":50,"width":700,"height":600})")}}
        << true << QSize(700, 600) << std::optional<QPoint>(QPoint(2000, 50)) << false;
    // An incomplete record is not mixed with the older keys: the position comes out as 30,40 and
    // not as the 10,10 of the newer text.
    QTest::newRow("height missing: the older keys")
        << fullHd
        << Seeds{{kDimensions, QStringLiteral(R"({"x":10,"y":10,"width":900})")},
                 {QStringLiteral("window_pos_x"), 30.0},
                 {QStringLiteral("window_pos_y"), 40.0},
                 {QStringLiteral("window_width"), 640.0},
                 {QStringLiteral("window_height"), 560.0}}
        << true << QSize(640, 560) << std::optional<QPoint>(QPoint(30, 40)) << false;
    QTest::newRow("height missing and no older keys")
        << fullHd << Seeds{{kDimensions, QStringLiteral(R"({"x":10,"y":10,"width":900})")}} << true
        << QSize(820, 680) << none << true;
    QTest::newRow("damaged text") << fullHd << Seeds{{kDimensions, QStringLiteral("{\"x\":10,")}}
                                  << true << QSize(820, 680) << none << true;
    // One member of the wrong type spoils the whole record, although the other three are usable
    // numbers.
    QTest::newRow("a number given as text")
        << fullHd
        << Seeds{{kDimensions, QStringLiteral(R"({"x":"10","y":10,"width":900,"height":700})")}}
        << true << QSize(820, 680) << none << true;
    // A size alone is not used here: without a position it cannot be tied to a display that still
    // exists.
    QTest::newRow("older size without a position: default and centred")
        << fullHd
        << Seeds{{QStringLiteral("window_width"), 640.0}, {QStringLiteral("window_height"), 560.0}}
        << true << QSize(820, 680) << none << true;
    // Where windows cannot be placed, the display check does not apply. The size is kept although
    // x = 2500 would fail that check, and the position is neither set nor replaced by centring.
    QTest::newRow("no positions (Wayland): the stored size, never centred")
        << fullHd
        << Seeds{{kDimensions, QStringLiteral(R"({"x":2500,"y":100,"width":900,"height":700})")}}
        << false << QSize(900, 700) << none << false;
    QTest::newRow("no positions, nothing stored")
        << fullHd << Seeds{} << false << QSize(820, 680) << none << false;
}

void TestWindowGeometry::restore() {
    QFETCH(Displays, displays);
    QFETCH(Seeds, seeds);
    QFETCH(bool, positions);
    QFETCH(QSize, size);
    QFETCH(std::optional<QPoint>, position);
    QFETCH(bool, centred);

    Rig rig(seeds, displays);
    rig.window.positions = positions;
    WindowGeometryStore store(*rig.persistence, rig.displays);
    int centring = 0;
    // The centring step is passed in as a coroutine, so the test can count how often the restore
    // asks for it.
    test::runTask(restoreWindowGeometry(store, rig.window, [&centring]() -> QCoro::Task<> {
        ++centring;
        co_return;
    }));

    QCOMPARE(rig.window.minimum, QSize(400, 500));
    QCOMPARE(rig.window.windowSize, size);
    // Looks at the recorded calls and not just at the resulting position, so a needless
    // setPosition with an unchanged value would be noticed as well.
    QCOMPARE(rig.window.calls.contains(QStringLiteral("setPosition")), position.has_value());
    if (position) {
        QCOMPARE(rig.window.windowPosition, *position);
    }
    QCOMPARE(centring, centred ? 1 : 0);
    // Restoring only reads. A write here could replace the geometry of a monitor that is merely
    // unplugged at the moment.
    QVERIFY(rig.store->writes.isEmpty());
}

void TestWindowGeometry::readsStoredAndOlderKeys_data() {
    QTest::addColumn<Seeds>("seeds");
    QTest::addColumn<std::optional<QSize>>("size");
    QTest::addColumn<std::optional<QPoint>>("position");

    QTest::newRow("nothing") << Seeds{} << std::optional<QSize>() << std::optional<QPoint>();
    // Each pair counts only when complete: a width without its height and an x without its y give
    // nothing.
    QTest::newRow("older size only: both keys needed")
        << Seeds{{QStringLiteral("window_width"), 640.0}, {QStringLiteral("window_pos_x"), 5.0}}
        << std::optional<QSize>() << std::optional<QPoint>();
    QTest::newRow("older position only")
        << Seeds{{QStringLiteral("window_pos_x"), 5.0}, {QStringLiteral("window_pos_y"), 6.0}}
        << std::optional<QSize>() << std::optional<QPoint>(QPoint(5, 6));
    // This text is valid JSON but an array, so reading falls back to the older keys. They hold a
    // size and no position, and the two results stay independent.
    QTest::newRow("not an object")
        << Seeds{{kDimensions, QStringLiteral("[1,2,3,4]")},
                 {QStringLiteral("window_width"), 640.0},
                 {QStringLiteral("window_height"), 560.0}}
        << std::optional<QSize>(QSize(640, 560)) << std::optional<QPoint>();
}

// Checks the reading alone, without displays or defaults, so an absent value stays empty here
// instead of turning into 820x680 or a centred window.
void TestWindowGeometry::readsStoredAndOlderKeys() {
    QFETCH(Seeds, seeds);
    QFETCH(std::optional<QSize>, size);
    QFETCH(std::optional<QPoint>, position);
    Rig rig(seeds);
    const WindowDimensions read = readWindowDimensions(*rig.persistence);
    QCOMPARE(read.size, size);
    QCOMPARE(read.position, position);
}

void TestWindowGeometry::halfOpenDisplayEdges_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("onDisplay");
    // The visible area of the 1920 × 1080 display ends at 1040 (panel).
    QTest::newRow("top-left corner") << QPoint(0, 0) << true;
    // The right and bottom edges are exclusive: 1919 < 1920 and 1039 < 1040 still lie inside, and
    // one more in either direction is outside. On two adjoining monitors a point at x = 1920 thus
    // belongs to the second only.
    QTest::newRow("last pixel") << QPoint(1919, 1039) << true;
    QTest::newRow("right edge") << QPoint(1920, 10) << false;
    QTest::newRow("bottom edge of the visible area") << QPoint(10, 1040) << false;
    QTest::newRow("left of the display") << QPoint(-1, 10) << false;
    QTest::newRow("above the display") << QPoint(10, -1) << false;
}

void TestWindowGeometry::halfOpenDisplayEdges() {
    QFETCH(QPoint, point);
    QFETCH(bool, onDisplay);
    QCOMPARE(liesOnDisplay(point, {test::fullHdWithPanel()}), onDisplay);
    // A position that is not known counts as lying on no display.
    QVERIFY(!liesOnDisplay(std::nullopt, {test::fullHdWithPanel()}));
}

// Drives the watcher by a clock that moves only when told to, so the 300 ms delay can be checked
// to the millisecond without real waiting.
void TestWindowGeometry::burstOfMovesWritesOnceAfterTheLast() {
    Rig rig;
    auto clock = std::make_shared<test::FakeClock>();
    WindowWatcher watcher(rig.window, clock);
    watcher.setGeometryStore(std::make_shared<WindowGeometryStore>(*rig.persistence, rig.displays));
    rig.window.visible = true;
    for (int step = 1; step <= 10; ++step) {
        // The x values run from 120 in the first step to 300 in the tenth.
        rig.window.windowPosition = QPoint(100 + step * 20, 100);
        watcher.windowMoved();
        // Each move follows the last after 100 ms, less than the delay, so the save keeps being
        // put off.
        clock->advance(100);
    }
    rig.window.windowSize = QSize(700, 600);
    watcher.windowResized();
    // Shows that the resize restarts the delay too: counted from the last move 100 + 299 = 399 ms
    // have passed, which would be past 300.
    clock->advance(299);
    QVERIFY(rig.store->writes.isEmpty());
    clock->advance(1);
    // Gives the save started by the timer a chance to finish in the event loop before the store is
    // inspected.
    QCoreApplication::processEvents();
    QCOMPARE(rig.store->writtenKeys(), QStringList{kDimensions});
    // Position and size are those at the time of the save, 100 + 10 * 20 = 300 for x, and both end
    // up in a single record.
    QCOMPARE(readWindowDimensions(*rig.persistence),
             (WindowDimensions{QSize(700, 600), QPoint(300, 100)}));
    // The delay runs once per burst; with no further move a whole second brings no second write.
    clock->advance(1000);
    QCOMPARE(rig.store->writes.size(), 1);
}

void TestWindowGeometry::noSaveWhileClosing() {
    Rig rig;
    auto clock = std::make_shared<test::FakeClock>();
    WindowWatcher watcher(rig.window, clock);
    watcher.setGeometryStore(std::make_shared<WindowGeometryStore>(*rig.persistence, rig.displays));
    watcher.setClosing(true);
    watcher.windowMoved();
    watcher.windowResized();
    // While closing, a move must not even start the delay. Checking the pending state catches this
    // directly, before the clock is advanced.
    QVERIFY(!watcher.geometrySavePending());
    clock->advance(1000);
    QVERIFY(rig.store->writes.isEmpty());
}

void TestWindowGeometry::fullScreenGeometryIsNeverSaved_data() {
    QTest::addColumn<bool>("knownBefore");  // a move and a resize before the show
    QTest::newRow("moved and resized before") << true;
    QTest::newRow("nothing known before") << false;
}

// A show makes the window full screen and gives it back; the window's own
// place and size are what a later start finds, whether the timed save or
// the save of a close runs.
void TestWindowGeometry::fullScreenGeometryIsNeverSaved() {
    QFETCH(bool, knownBefore);
    Rig rig;
    auto clock = std::make_shared<test::FakeClock>();
    WindowWatcher watcher(rig.window, clock);
    watcher.setGeometryStore(std::make_shared<WindowGeometryStore>(*rig.persistence, rig.displays));
    rig.window.visible = true;
    if (knownBefore) {
        rig.window.windowPosition = QPoint(120, 80);
        rig.window.windowSize = QSize(820, 680);
        watcher.windowMoved();
        watcher.windowResized();
        clock->advance(300);
        QCoreApplication::processEvents();
    }
    // Baseline for the comparison below, since the row with an earlier move has already written.
    const int writes = rig.store->writes.size();

    // Set before the events are sent, because the watcher has to see the window as full screen
    // when it hears of the move and the resize.
    rig.window.fullScreen = true;
    rig.window.windowPosition = QPoint(0, 0);
    rig.window.windowSize = QSize(1920, 1080);
    watcher.windowMoved();
    watcher.windowResized();
    clock->advance(1000);
    QCoreApplication::processEvents();
    QCOMPARE(rig.store->writes.size(), writes);
    // A close while full screen.
    test::runTask(watcher.persistWindowGeometry());
    // A save while full screen falls back on the last geometry the window had of its own, 820x680
    // at 120,80. If none was ever seen, nothing is written, so the next start uses its default
    // instead of 1920x1080.
    if (knownBefore) {
        QCOMPARE(readWindowDimensions(*rig.persistence),
                 (WindowDimensions{QSize(820, 680), QPoint(120, 80)}));
    } else {
        QVERIFY(rig.store->writes.isEmpty());
    }

    // Given back: its own geometry again.
    rig.window.fullScreen = false;
    // Differs from the geometry known before, so the check below cannot pass on the earlier
    // record.
    rig.window.windowPosition = QPoint(130, 90);
    rig.window.windowSize = QSize(800, 600);
    watcher.windowMoved();
    watcher.windowResized();
    clock->advance(300);
    QCoreApplication::processEvents();
    QCOMPARE(readWindowDimensions(*rig.persistence),
             (WindowDimensions{QSize(800, 600), QPoint(130, 90)}));
}

// A failed write must neither stop the watcher nor escape as an error: it is logged, and the
// following move starts a new delay and a new attempt.
void TestWindowGeometry::failedSaveIsLoggedAndTheNextMoveTriesAgain() {
    Rig rig;
    auto clock = std::make_shared<test::FakeClock>();
    WindowWatcher watcher(rig.window, clock);
    watcher.setGeometryStore(std::make_shared<WindowGeometryStore>(*rig.persistence, rig.displays));
    test::LogCapture log;
    rig.store->failWrites = true;
    watcher.windowMoved();
    clock->advance(300);
    QTRY_VERIFY(log.contains(QStringLiteral("Failed to persist window dimensions")));
    rig.store->failWrites = false;
    rig.window.windowPosition = QPoint(50, 60);
    watcher.windowMoved();
    clock->advance(300);
    // The store lists failed attempts too, so the count is 2: the write that failed and the one
    // that worked.
    QTRY_COMPARE(rig.store->writes.size(), 2);
    QCOMPARE(readWindowDimensions(*rig.persistence).position,
             std::optional<QPoint>(QPoint(50, 60)));
}

void TestWindowGeometry::offScreenPositionIsNotWritten() {
    Rig rig;
    auto clock = std::make_shared<test::FakeClock>();
    WindowWatcher watcher(rig.window, clock);
    watcher.setGeometryStore(std::make_shared<WindowGeometryStore>(*rig.persistence, rig.displays));
    // x = -900 is left of the display. The save drops the record as a whole, size included, so an
    // earlier good one would stay in place.
    rig.window.windowPosition = QPoint(-900, 20);
    watcher.windowMoved();
    clock->advance(300);
    QCoreApplication::processEvents();
    QVERIFY(rig.store->writes.isEmpty());
}

// Pins the exact text: the order of the members and a decimal part even for whole numbers, 120
// becoming 120.0. Reading is more lenient, as the restore rows accept integers as well.
void TestWindowGeometry::writesDoubles() {
    QCOMPARE(windowDimensionsJson(QPoint(120, 80), QSize(820, 680)),
             QStringLiteral(R"({"x":120.0,"y":80.0,"width":820.0,"height":680.0})"));
}

QTEST_GUILESS_MAIN(TestWindowGeometry)
#include "tst_window_geometry.moc"
