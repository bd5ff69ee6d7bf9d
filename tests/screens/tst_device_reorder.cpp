// Dragging a paired device by its handle on the devices page: while the
// drag passes, the tiles between the dragged one's place and the place it
// would take move aside by one tile, the others stay; the drop leaves the
// devices in that order.
#include <QQuickItem>
#include <QTest>

#include "app/ui/devices/devices_view_model.h"
#include "tests/support/paired_store.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

const QStringList kNames{u"Alpha"_qs, u"Bravo"_qs, u"Charlie"_qs, u"Delta"_qs};

QQuickItem* tileAt(test::ShellFixture& fixture, int index) {
    return fixture.shown(u"pairedTile"_qs + QString::number(index));
}

// Where the tile shows in the scene, its drag translation included.
double shownY(QQuickItem* tile) {
    return tile->mapToScene(QPointF(0, 0)).y();
}

QPoint handleCentre(test::ShellFixture& fixture, QQuickItem* tile) {
    QQuickItem* handle = fixture.shown(u"reorderHandle"_qs, tile);
    return handle ? handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint()
                  : QPoint();
}

}  // namespace

class TestDeviceReorder : public QObject {
    Q_OBJECT
  private slots:
    void otherTilesMoveAsideWhileDragging_data();
    void otherTilesMoveAsideWhileDragging();
};

void TestDeviceReorder::otherTilesMoveAsideWhileDragging_data() {
    QTest::addColumn<int>("from");
    // How far the pointer moves, in tiles (a tile and its spacing).
    QTest::addColumn<double>("tiles");
    // Per tile while dragging: -1 moved up by one, 1 down, 0 in place (the
    // dragged one is not looked at).
    QTest::addColumn<QList<int>>("shifts");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("first over the second")
        << 0 << 1.0 << QList<int>{0, -1, 0, 0}
        << QStringList{u"Bravo"_qs, u"Alpha"_qs, u"Charlie"_qs, u"Delta"_qs};
    QTest::newRow("first to the end")
        << 0 << 3.0 << QList<int>{0, -1, -1, -1}
        << QStringList{u"Bravo"_qs, u"Charlie"_qs, u"Delta"_qs, u"Alpha"_qs};
    QTest::newRow("first far below the end")
        << 0 << 4.0 << QList<int>{0, -1, -1, -1}
        << QStringList{u"Bravo"_qs, u"Charlie"_qs, u"Delta"_qs, u"Alpha"_qs};
    QTest::newRow("last up two") << 3 << -2.0 << QList<int>{0, 1, 1, 0}
                                 << QStringList{u"Alpha"_qs, u"Delta"_qs, u"Bravo"_qs,
                                                u"Charlie"_qs};
    QTest::newRow("third above the first")
        << 2 << -3.0 << QList<int>{1, 1, 0, 0}
        << QStringList{u"Charlie"_qs, u"Alpha"_qs, u"Bravo"_qs, u"Delta"_qs};
    QTest::newRow("a third of a tile: stays") << 1 << 0.3 << QList<int>{0, 0, 0, 0} << kNames;
    QTest::newRow("down and back") << 1 << 0.0 << QList<int>{0, 0, 0, 0} << kNames;
}

void TestDeviceReorder::otherTilesMoveAsideWhileDragging() {
    QFETCH(int, from);
    QFETCH(double, tiles);
    QFETCH(QList<int>, shifts);
    QFETCH(QStringList, order);
    test::ShellFixture fixture({}, {820, 680});
    test::PairedStore store;
    store.add(kNames);
    DevicesViewModel::Parts parts;
    parts.screens = std::shared_ptr<AppScreens>(fixture.screens.get(), [](AppScreens*) {});
    parts.paired = store.paired;
    parts.settings = store.settings;
    parts.fetchPeerInfo = [](QString, int) -> QCoro::Task<std::optional<Device>> {
        co_return std::nullopt;
    };
    new DevicesViewModel(std::move(parts), &fixture.engine);
    QVERIFY(fixture.load());
    QMetaObject::invokeMethod(
        fixture.root.get(), "pushPage",
        Q_ARG(QVariant, QUrl(u"qrc:/qt/qml/Vistafold/ui/devices/DevicesPage.qml"_qs)),
        Q_ARG(QVariant, QVariantMap()));
    QTRY_VERIFY(tileAt(fixture, kNames.size() - 1));
    // The page in its place: the push's slide over.
    QQuickItem* navigator = fixture.item(u"navigator"_qs);
    QVERIFY(navigator);
    QTRY_VERIFY(!navigator->property("busy").toBool());
    QList<double> rest;
    for (int i = 0; i < kNames.size(); ++i) {
        rest << shownY(tileAt(fixture, i));
    }
    const double step = rest.at(1) - rest.at(0);
    QVERIFY(step > 0);

    QQuickItem* dragged = tileAt(fixture, from);
    const QPoint start = handleCentre(fixture, dragged);
    QVERIFY(!start.isNull());
    QTest::mousePress(&fixture.window, Qt::LeftButton, {}, start);
    // In small steps, as a hand moves; "down and back" goes a tile down
    // and returns.
    const double far = tiles == 0.0 ? step : tiles * step;
    for (int k = 1; k <= 8; ++k) {
        QTest::mouseMove(&fixture.window, start + QPoint(0, qRound(far * k / 8)));
    }
    if (tiles == 0.0) {
        QTRY_VERIFY(shownY(tileAt(fixture, from + 1)) < rest.at(from + 1) - step / 2);
        for (int k = 7; k >= 0; --k) {
            QTest::mouseMove(&fixture.window, start + QPoint(0, qRound(far * k / 8)));
        }
    }
    QTRY_COMPARE(shownY(dragged), rest.at(from) + (tiles == 0.0 ? 0.0 : qRound(tiles * step)));
    for (int i = 0; i < kNames.size(); ++i) {
        if (i != from) {
            QTRY_COMPARE(shownY(tileAt(fixture, i)), rest.at(i) + shifts.at(i) * step);
        }
    }
    QTest::mouseRelease(&fixture.window, Qt::LeftButton, {},
                        start + QPoint(0, qRound(tiles * step)));
    QTRY_COMPARE(store.names(), order);
    // Dropped, every tile is back in its row, in the new order.
    for (int i = 0; i < kNames.size(); ++i) {
        QTRY_COMPARE(tileAt(fixture, i)->property("name").toString(), order.at(i));
        QTRY_COMPARE(shownY(tileAt(fixture, i)), rest.at(i));
    }
}

QTEST_MAIN(TestDeviceReorder)
#include "tst_device_reorder.moc"
