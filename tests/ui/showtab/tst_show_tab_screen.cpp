/*
 * Loads the real root view through a fixture, pushes the show tab onto its navigator and works it
 * with mouse clicks. A view model is filled with one own device and two peers before the view
 * loads, and its start action records the target instead of starting a show. Items are found by
 * object name in the visual tree, and lookups wait until the navigator is idle, because a page
 * still moving would make clicks miss. The tests then look at the taps, the life of the hidden
 * section, the texts on a card and the loading ring.
 */
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include "app/ui/showtab/show_tab_view_model.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using vf::test::ShellFixture;

namespace {

const QString kMarkup = QStringLiteral("<i>Bob</i> & <b>x</b>");

// The item with the object name below `item` in the visual tree (repeated
// delegates hang there only); the visible one when several carry it.
QQuickItem* itemNamed(QQuickItem* item, const QString& name) {
    // Null is accepted so that lookups can be nested: a tile that was not found yields no card
    // instead of a crash.
    if (!item) {
        return nullptr;
    }
    if (item->objectName() == name && item->isVisible()) {
        return item;
    }
    // The search goes depth first. An item with the right name that is not visible is passed over,
    // and the search goes on below and beside it.
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = itemNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

Device peer(const QString& alias, const QString& ip) {
    Device d;
    d.alias = alias;
    d.ip = ip;
    d.port = 41287;
    // The fingerprint is made from the alias, so peers with different aliases count as different
    // devices.
    d.fingerprint = alias.toLower() + QStringLiteral("-fp");
    d.deviceType = DeviceType::Windows;
    return d;
}

}  // namespace

// The show tab in the real root view, driven by the mouse: its tiles show
// peer names as text, and a tap reaches the start of a show with the tile's
// target.
class TestShowTabScreen : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void tapStartsTheShowOnTheTappedTile_data();
    void tapStartsTheShowOnTheTappedTile();
    void hiddenSectionIsKeptWhileTheTabIsHidden();
    void peerNamesShowAsText();
    void hostilePeerTextsStayOnTheirCard();
    void ringUntilTheLibraryIsLoaded();

  private:
    // The pushed tab, once the navigator's transition has ended.
    QQuickItem* page() const {
        QQuickItem* navigator = fixture_->item(QStringLiteral("navigator"));
        // While the navigator is busy there is no page as far as the tests are concerned, which
        // makes waitForItem() keep waiting through the transition.
        if (!navigator || navigator->property("busy").toBool()) {
            return nullptr;
        }
        return navigator->property("currentItem").value<QQuickItem*>();
    }
    QQuickItem* waitForItem(const QString& name) {
        (void)QTest::qWaitFor([&] { return itemNamed(page(), name) != nullptr; });
        // The tree is searched again after the wait, so a timeout gives null and the caller's own
        // check reports it.
        return itemNamed(page(), name);
    }

    std::unique_ptr<ShellFixture> fixture_;
    ShowTabViewModel* model_ = nullptr;
    QList<std::optional<Device>> started_;
};

void TestShowTabScreen::init() {
    started_.clear();
    fixture_ = std::make_unique<ShellFixture>();
    ShowTabViewModel::Parts parts;
    parts.clock = fixture_->clock;
    parts.startShow = [this](std::optional<Device> target) -> QCoro::Task<> {
        started_ << target;
        co_return;
    };
    parts.openUrl = [](QUrl) {};
    // The engine becomes the owner, so the model lives exactly as long as the fixture's engine and
    // model_ is just a view of it.
    model_ = new ShowTabViewModel(std::move(parts), &fixture_->engine);
    Device own = peer(QStringLiteral("Desk"), QStringLiteral("10.0.0.9"));
    own.deviceType = DeviceType::Linux;
    model_->setThisDevice(own);
    model_->setLibraryLoaded(true);
    // The order given here decides the tile numbers used below: Anna is visibleTile0 and the
    // markup peer visibleTile1. The false says that no scan is running.
    model_->setNearbyDevices({peer(QStringLiteral("Anna"), QStringLiteral("10.0.0.2")),
                              peer(kMarkup, QStringLiteral("10.0.0.3"))},
                             false);
    // The page is pushed by a method of the root object, so loading has to succeed first.
    QVERIFY(fixture_->load());
    QMetaObject::invokeMethod(
        fixture_->root.get(), "pushPage",
        Q_ARG(QVariant, QUrl(QStringLiteral("qrc:/qt/qml/Vistafold/ui/showtab/ShowTab.qml"))),
        Q_ARG(QVariant, QVariantMap()));
    QVERIFY(waitForItem(QStringLiteral("showTabList")));
}

void TestShowTabScreen::cleanup() {
    // Resetting the fixture destroys the engine and the model with it. The pointer is cleared
    // afterwards because it would dangle.
    fixture_.reset();
    model_ = nullptr;
}

void TestShowTabScreen::tapStartsTheShowOnTheTappedTile_data() {
    QTest::addColumn<QString>("tile");
    QTest::addColumn<bool>("openHidden");
    QTest::addColumn<QString>("started");  // the target's alias, "this" for this device

    QTest::newRow("the first peer")
        << QStringLiteral("visibleTile0") << false << QStringLiteral("Anna");
    QTest::newRow("the second peer") << QStringLiteral("visibleTile1") << false << kMarkup;
    // No filter settings are given to the model in this test, and this device then sits in the
    // hidden section.
    QTest::newRow("this device in the hidden section")
        << QStringLiteral("hiddenTile0") << true << QStringLiteral("this");
}

void TestShowTabScreen::tapStartsTheShowOnTheTappedTile() {
    QFETCH(QString, tile);
    QFETCH(bool, openHidden);
    QFETCH(QString, started);
    if (openHidden) {
        // The hidden section is made when it opens.
        QVERIFY(!fixture_->find(tile));
        fixture_->click(waitForItem(QStringLiteral("expandHiddenTargets")));
        QTRY_VERIFY(model_->hiddenTargetsExpanded());
    }
    // Both visible tiles contain a card of the same name, so the card is looked up below its tile
    // and not from the page.
    QQuickItem* card = itemNamed(waitForItem(tile), QStringLiteral("deviceCard"));
    fixture_->click(card);
    QTRY_COMPARE(started_.size(), 1);
    // An empty target stands for this device, which is why the list holds optionals.
    QCOMPARE(started_.first() ? started_.first()->alias : QStringLiteral("this"), started);
}

// The expanded hidden section stays while the tab is hidden behind another
// destination, and goes once it has faded out.
void TestShowTabScreen::hiddenSectionIsKeptWhileTheTabIsHidden() {
    fixture_->click(waitForItem(QStringLiteral("expandHiddenTargets")));
    QQuickItem* tile = waitForItem(QStringLiteral("hiddenTile0"));
    QVERIFY(tile);
    // A QPointer turns null when its item is destroyed, which the plain pointer cannot show.
    const QPointer<QQuickItem> kept(tile);
    QQuickItem* tab = page();
    tab->setVisible(false);
    // Running the event loop for a moment gives a pending unload or deferred deletion the chance
    // to happen while the tab is hidden.
    QTest::qWait(50);
    tab->setVisible(true);
    QVERIFY(kept);
    // Comparing addresses tells the kept item from a new one with the same name.
    QCOMPARE(waitForItem(QStringLiteral("hiddenTile0")), tile);

    model_->toggleHiddenTargets();
    // The item outlives the toggle by the length of its fade, so its end is waited for.
    QTRY_VERIFY(!kept);
}

void TestShowTabScreen::peerNamesShowAsText() {
    QQuickItem* tile = waitForItem(QStringLiteral("visibleTile1"));
    QQuickItem* title = itemNamed(tile, QStringLiteral("tileTitle"));
    QVERIFY(title);
    // This peer is not paired, and its title is the alias with " *" added.
    QCOMPARE(title->property("text").toString(), kMarkup + QStringLiteral(" *"));
    // The text property returns the raw string in any format, so the format needs its own check:
    // with automatic detection this name would be drawn as rich text.
    QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(itemNamed(tile, QStringLiteral("tileAddress"))->property("text").toString(),
             QStringLiteral("10.0.0.3"));
}

// A peer whose name, model and address are each far wider than the window:
// every line stays on its card, elided.
void TestShowTabScreen::hostilePeerTextsStayOnTheirCard() {
    // Seven characters repeated 4000 times make a name of 28000 characters, with spaces where a
    // line could wrap. The address is one unbroken run of 300 digits.
    Device hostile = peer(QStringLiteral("Tablet ").repeated(4000), QString(300, QLatin1Char('9')));
    hostile.deviceModel = QString(30000, QLatin1Char('M'));
    model_->setNearbyDevices({hostile}, false);
    QQuickItem* card = nullptr;
    // The card is looked up anew on each try, as the new device list may replace the tile. A width
    // above 0 means that the layout has run, without which the rectangles below would be empty.
    QTRY_VERIFY((card = itemNamed(waitForItem(QStringLiteral("visibleTile0")),
                                  QStringLiteral("deviceCard"))) &&
                card->width() > 0);
    const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    for (const QString& name : {QStringLiteral("tileTitle"), QStringLiteral("tileModel"),
                                QStringLiteral("tileAddress")}) {
        QQuickItem* line = itemNamed(card, name);
        QVERIFY2(line, qPrintable(name));
        // Card and line have different parents, so both rectangles are brought into scene
        // coordinates before they are compared.
        const QRectF rect = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
        QVERIFY2(cardRect.contains(rect), qPrintable(name));
        // Being inside the card is not enough: the line must also report that its text was cut to
        // fit.
        QVERIFY2(line->property("truncated").toBool(), qPrintable(name));
    }
}

void TestShowTabScreen::ringUntilTheLibraryIsLoaded() {
    model_->setLibraryLoaded(false);
    QTRY_VERIFY(itemNamed(page(), QStringLiteral("libraryLoading")));
    // Ring and list exclude each other. This is checked in both directions, since the list was
    // already there before the library was set as not loaded.
    QVERIFY(!itemNamed(page(), QStringLiteral("showTabList")));
    model_->setLibraryLoaded(true);
    QTRY_VERIFY(itemNamed(page(), QStringLiteral("showTabList")));
    QVERIFY(!itemNamed(page(), QStringLiteral("libraryLoading")));
}

QTEST_MAIN(TestShowTabScreen)
#include "tst_show_tab_screen.moc"
