// The remote control and the pairing page in real windows of the sizes a
// desktop gives them: every control in view where the page fits, reachable
// by scrolling with a shown scroll bar where it does not, the pairing
// page's Approve and Decline in view at every size, and a hostile
// requester's name kept to three lines.
#include <QQuickItem>
#include <QTest>

#include "app/ui/devices/pair_request_page_model.h"
#include "tests/screens/remote_pieces.h"
#include "tests/support/paired_store.h"
#include "tests/support/shell_fixture.h"

using vf::test::sceneRect;

using namespace vf;

namespace {

// The item's rectangle in the flickable's visible area (0 … height).
QRectF inFlickable(QQuickItem* item, QQuickItem* flickable) {
    return item->mapRectToItem(flickable, QRectF(0, 0, item->width(), item->height()));
}

bool inView(QQuickItem* item, QQuickItem* flickable) {
    const QRectF rect = inFlickable(item, flickable);
    return item->isVisible() && rect.top() >= -0.5 && rect.bottom() <= flickable->height() + 0.5;
}

// Reachable: inside the scrolled content, below which the flickable can
// scroll, with its scroll bar shown.
bool reachable(QQuickItem* item, QQuickItem* flickable, QQuickItem* scrollBar) {
    const QRectF rect = inFlickable(item, flickable);
    const double contentY = flickable->property("contentY").toDouble();
    const double contentHeight = flickable->property("contentHeight").toDouble();
    return item->isVisible() && scrollBar && scrollBar->isVisible() &&
           contentHeight > flickable->height() && rect.bottom() + contentY <= contentHeight + 0.5;
}

// In view where the page fits; else in view or reachable by scrolling.
bool atHand(QQuickItem* item, QQuickItem* flickable, QQuickItem* scrollBar, bool fits) {
    return inView(item, flickable) || (!fits && reachable(item, flickable, scrollBar));
}

QSize sizeOf(const QString& text) {
    const QStringList sides = text.split(QLatin1Char('x'));
    return {sides.at(0).toInt(), sides.at(1).toInt()};
}

}  // namespace

class TestScreenLayouts : public QObject {
    Q_OBJECT
  private slots:
    void remoteControlsInViewOrScrolling_data();
    void remoteControlsInViewOrScrolling();
    void pairPageAnswersInViewOrScrolling_data();
    void pairPageAnswersInViewOrScrolling();
    void pairRequestShowsNoPageBelow();
};

void TestScreenLayouts::remoteControlsInViewOrScrolling_data() {
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("fits");
    QTest::newRow("default window") << u"820x680"_qs << true;
    QTest::newRow("tall wide window") << u"900x900"_qs << true;
    QTest::newRow("smallest window") << u"400x500"_qs << false;
    QTest::newRow("wide and low") << u"820x500"_qs << false;
}

void TestScreenLayouts::remoteControlsInViewOrScrolling() {
    QFETCH(QString, size);
    QFETCH(bool, fits);
    test::ShellFixture fixture({}, sizeOf(size));
    test::prepareRemotePiece(u"remote-ready"_qs, fixture);
    QVERIFY(fixture.load());
    QVERIFY(test::openRemotePiece(u"remote-ready"_qs, fixture));
    QQuickItem* flickable = nullptr;
    QTRY_VERIFY((flickable = fixture.item(u"remoteControlsFlickable"_qs)) &&
                flickable->isVisible());
    QQuickItem* strip = fixture.item(u"remoteStripBar"_qs);
    QVERIFY(strip);
    QTest::qWait(50);
    // The strip lies below the scrolling column, never over it.
    const QRectF stripRect = strip->mapRectToItem(flickable, QRectF(0, 0, strip->width(), 1));
    QVERIFY2(stripRect.top() >= flickable->height() - 0.5, qPrintable(size));
    QQuickItem* scrollBar = fixture.item(u"remoteControlsScrollBar"_qs);
    for (const QString& name :
         {u"remotePreview"_qs, u"remotePrevious"_qs, u"remotePlayPause"_qs, u"remoteNext"_qs,
          u"remotePhotoName"_qs, u"remoteStatus"_qs, u"remoteInterval"_qs, u"remoteTransition"_qs,
          u"remoteLoop"_qs, u"remoteShuffle"_qs, u"remoteFullscreen"_qs}) {
        QQuickItem* control = fixture.item(name);
        QVERIFY2(control, qPrintable(name));
        QVERIFY2(atHand(control, flickable, scrollBar, fits), qPrintable(name + u" at "_qs + size));
    }
    // The fold of the page falls between two lines of text, never through
    // one: each is in view or wholly below it.
    for (const QString& name : {u"remotePhotoName"_qs, u"remotePhotoDate"_qs, u"remoteStatus"_qs}) {
        QQuickItem* line = fixture.item(name);
        QVERIFY2(line, qPrintable(name));
        const QRectF rect = inFlickable(line, flickable);
        QVERIFY2(!line->isVisible() || rect.bottom() <= flickable->height() + 0.5 ||
                     rect.top() >= flickable->height() - 0.5,
                 qPrintable(name + u" cut at "_qs + size));
    }
    if (fits) {
        // The preview gave up height for the rest, but kept its ratio.
        QQuickItem* preview = fixture.item(u"remotePreview"_qs);
        QVERIFY(preview->height() >= 160);
        QCOMPARE(qRound(preview->width() / preview->height() * 10), 16);
    } else {
        QVERIFY(scrollBar && scrollBar->isVisible());
    }
}

void TestScreenLayouts::pairPageAnswersInViewOrScrolling_data() {
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("longName");
    QTest::addColumn<bool>("fits");
    QTest::newRow("default window") << u"820x680"_qs << false << true;
    QTest::newRow("smallest window") << u"400x500"_qs << false << true;
    QTest::newRow("just not compact") << u"820x606"_qs << false << false;
    QTest::newRow("30,000 characters, default window") << u"820x680"_qs << true << false;
    QTest::newRow("30,000 characters, smallest window") << u"400x500"_qs << true << false;
}

void TestScreenLayouts::pairPageAnswersInViewOrScrolling() {
    QFETCH(QString, size);
    QFETCH(bool, longName);
    QFETCH(bool, fits);
    test::ShellFixture fixture({}, sizeOf(size));
    QVERIFY(fixture.load());
    fixture.screens->setPairRequestPageFactory([&fixture](const FavoriteDevice& pending) {
        PairRequestPageModel::Parts parts;
        parts.answer = [](bool) { return true; };
        return new PairRequestPageModel(std::move(parts), pending, fixture.shell);
    });
    FavoriteDevice requester = test::PairedStore::device(u"Eve"_qs);
    requester.ip = u"10.23.0.2"_qs;
    if (longName) {
        requester.alias = u"Eve's tablet "_qs.repeated(1500) + QString(10500, QLatin1Char('W'));
    }
    fixture.screens->openPairRequestPage(requester);
    QQuickItem* flickable = nullptr;
    QTRY_VERIFY((flickable = fixture.item(u"pairFlickable"_qs)) && flickable->height() > 0);
    QTest::qWait(50);
    QQuickItem* scrollBar = fixture.item(u"pairScrollBar"_qs);
    QQuickItem* name = fixture.item(u"requesterName"_qs);
    QQuickItem* more = fixture.item(u"nameMoreButton"_qs);
    QVERIFY(name && more);
    QVERIFY(name->property("lineCount").toInt() <= 3);
    QCOMPARE(name->property("truncated").toBool(), longName);
    QCOMPARE(more->isVisible(), longName);
    // The answers stay in the window, whatever scrolls.
    const QRectF window(QPointF(0, 0), QSizeF(sizeOf(size)));
    auto answersInView = [&] {
        for (const QString& answer : {u"approveButton"_qs, u"declineButton"_qs}) {
            QQuickItem* button = fixture.item(answer);
            if (!button || !button->isVisible() || !window.contains(sceneRect(button))) {
                return false;
            }
        }
        return true;
    };
    // Once the page's push has ended.
    QTRY_VERIFY2(answersInView(), qPrintable(size));
    // The rest is in view, or scrolls with its scroll bar shown.
    QQuickItem* advanced = fixture.item(u"advancedButton"_qs);
    QVERIFY(advanced);
    QVERIFY2(atHand(advanced, flickable, scrollBar, fits), qPrintable(size));
    if (longName) {
        // "Show more" shows the whole name; the answers stay reachable.
        QMetaObject::invokeMethod(more, "clicked");
        QTRY_VERIFY(name->property("lineCount").toInt() > 3);
        QVERIFY(!name->property("truncated").toBool());
        QVERIFY(answersInView());
        QTRY_VERIFY(reachable(advanced, flickable, scrollBar));
    }
}

// A request comes over whatever page shows: its page covers it from its
// first frame (no cross-fade that shows the page below through it).
void TestScreenLayouts::pairRequestShowsNoPageBelow() {
    test::ShellFixture fixture({}, {820, 680});
    QVERIFY(fixture.load());
    fixture.screens->setPairRequestPageFactory([&fixture](const FavoriteDevice& pending) {
        PairRequestPageModel::Parts parts;
        parts.answer = [](bool) { return true; };
        return new PairRequestPageModel(std::move(parts), pending, fixture.shell);
    });
    QQuickItem* navigator = fixture.item(u"navigator"_qs);
    QVERIFY(navigator);
    auto* below = navigator->property("currentItem").value<QQuickItem*>();
    QVERIFY(below && below->isVisible());
    fixture.screens->openPairRequestPage(test::PairedStore::device(u"Eve"_qs));
    auto* page = navigator->property("currentItem").value<QQuickItem*>();
    QVERIFY(page && page != below);
    QVERIFY(!navigator->property("busy").toBool());
    QVERIFY(!below->isVisible());
    QCOMPARE(page->opacity(), 1.0);
    QCOMPARE(page->x(), 0.0);
}

QTEST_MAIN(TestScreenLayouts)
#include "tst_screen_layouts.moc"
