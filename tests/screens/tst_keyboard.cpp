// The pages by keyboard alone: Tab walks every control a pointer can use,
// in reading order, and only the shown controls of the topmost page (the
// welcome over the home page, a pushed page over the one below); Shift+Tab
// walks the same stops backwards; Return and keypad Enter press the focused
// control as Space does; Escape closes the device-type filter menu.
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <optional>

#include "app/ui/devices/pair_request_page_model.h"
#include "app/ui/showtab/show_tab_view_model.h"
#include "tests/support/focus_walk.h"
#include "tests/support/paired_store.h"
#include "tests/support/shell_fixture.h"

using namespace vf;
using vf::test::inside;
using vf::test::nameOf;
using vf::test::namesOf;
using vf::test::sceneRect;

namespace {

const QUrl kPages(u"qrc:/qt/qml/Vistafold/ui/"_qs);

// The stops in reading order: top to bottom by rows, then along the
// reading direction. A round may start anywhere: it is read from its
// topmost stop on.
bool inReadingOrder(QList<QQuickItem*> stops, bool rightToLeft, QString& fault) {
    const auto topmost = std::min_element(stops.begin(), stops.end(), [](auto* a, auto* b) {
        return sceneRect(a).top() < sceneRect(b).top() - 1;
    });
    std::rotate(stops.begin(), topmost, stops.end());
    for (qsizetype i = 1; i < stops.size(); ++i) {
        const QRectF a = sceneRect(stops[i - 1]);
        const QRectF b = sceneRect(stops[i]);
        const bool sameRow = b.top() < a.bottom() - 1 && a.top() < b.bottom() - 1;
        const bool later =
            rightToLeft ? b.center().x() < a.center().x() - 1 : b.center().x() > a.center().x() + 1;
        // A column beside another (the side panel, then the page) starts
        // at the top again: that is the next block, not a step back.
        const bool nextColumn = rightToLeft ? b.right() <= a.left() + 1 : b.left() >= a.right() - 1;
        if (b.top() < a.top() - 1 && !(sameRow && later) && !nextColumn) {
            fault = nameOf(stops[i]) + u" comes after "_qs + nameOf(stops[i - 1]) +
                    u" but stands above it"_qs;
            return false;
        }
    }
    return true;
}

Device peer(const QString& alias, const QString& ip) {
    Device d;
    d.alias = alias;
    d.ip = ip;
    d.port = 41287;
    d.fingerprint = alias.toLower() + u"-fp"_qs;
    d.deviceType = DeviceType::Windows;
    return d;
}

// The root view with the show tab's model (two devices found) and the
// pairing page's factory.
struct Pages {
    explicit Pages(QSize size, bool rightToLeft = false) : fixture(inputs(rightToLeft), size) {
        ShowTabViewModel::Parts parts;
        parts.clock = fixture.clock;
        parts.startShow = [this](std::optional<Device> target) -> QCoro::Task<> {
            started << target;
            co_return;
        };
        parts.openUrl = [](QUrl) {};
        auto* showTab = new ShowTabViewModel(std::move(parts), &fixture.engine);
        Device own = peer(u"Desk"_qs, u"10.0.0.9"_qs);
        own.deviceType = DeviceType::Linux;
        showTab->setThisDevice(own);
        showTab->setLibraryLoaded(true);
        showTab->setNearbyDevices(
            {peer(u"Anna"_qs, u"10.0.0.2"_qs), peer(u"Ben"_qs, u"10.0.0.3"_qs)}, false);
    }

    static ThemeInputs inputs(bool rightToLeft) {
        ThemeInputs theme;
        theme.rightToLeft = rightToLeft;
        return theme;
    }

    // The navigator's page on top, once it has settled.
    QQuickItem* topPage() {
        QQuickItem* navigator = fixture.item(u"navigator"_qs);
        if (!navigator || navigator->property("busy").toBool()) {
            return nullptr;
        }
        return navigator->property("currentItem").value<QQuickItem*>();
    }

    bool push(const QString& page) {
        QQuickItem* navigator = fixture.item(u"navigator"_qs);
        if (!navigator) {
            return false;
        }
        const int depth = navigator->property("depth").toInt();
        QMetaObject::invokeMethod(fixture.root.get(), "pushPage",
                                  Q_ARG(QVariant, kPages.resolved(QUrl(page))),
                                  Q_ARG(QVariant, QVariantMap()));
        return QTest::qWaitFor([&] {
            return navigator->property("depth").toInt() > depth &&
                   !navigator->property("busy").toBool();
        });
    }

    // The pairing page for Eve; its answers land in `answers`.
    bool openPairPage() {
        fixture.screens->setPairRequestPageFactory([this](const FavoriteDevice& pending) {
            PairRequestPageModel::Parts parts;
            parts.answer = [this](bool accept) {
                answers << accept;
                return true;
            };
            return new PairRequestPageModel(std::move(parts), pending, fixture.shell);
        });
        FavoriteDevice requester = test::PairedStore::device(u"Eve"_qs);
        requester.ip = u"10.23.0.2"_qs;
        fixture.screens->openPairRequestPage(requester);
        return QTest::qWaitFor([&] {
            QQuickItem* page = topPage();
            return page && inside(fixture.item(u"declineButton"_qs), page);
        });
    }

    // Declared before the fixture, so that they outlive the pages the
    // fixture's shell still holds: a pairing page answers as it goes.
    QList<bool> answers;
    QList<std::optional<Device>> started;
    test::ShellFixture fixture;
};

}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
  private slots:
    void tabStaysOnTheTopmostPage_data();
    void tabStaysOnTheTopmostPage();
    void enterPressesTheFocusedControl_data();
    void enterPressesTheFocusedControl();
    void escapeClosesTheFilterMenu();
};

void TestKeyboard::tabStaysOnTheTopmostPage_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("page");  // pushed over the home page; "" for none
    QTest::addColumn<bool>("rightToLeft");
    // Stops the walk must reach, by object name.
    QTest::addColumn<QStringList>("reached");
    QTest::newRow("welcome over the home page")
        << QSize(820, 680) << QString() << false
        << QStringList{u"languageDropdown"_qs, u"welcomeClose"_qs, u"actionBarButton"_qs};
    QTest::newRow("welcome, right to left, smallest window")
        << QSize(400, 500) << QString() << true
        << QStringList{u"languageDropdown"_qs, u"welcomeClose"_qs, u"actionBarButton"_qs};
    QTest::newRow("show tab") << QSize(820, 680) << u"showtab/ShowTab.qml"_qs << false
                              << QStringList{u"deviceTypeFilter"_qs, u"deviceCard"_qs,
                                             u"expandHiddenTargets"_qs};
    QTest::newRow("show tab, right to left, smallest window")
        << QSize(400, 500) << u"showtab/ShowTab.qml"_qs << true
        << QStringList{u"deviceTypeFilter"_qs, u"deviceCard"_qs};
    QTest::newRow("side navigation")
        << QSize(820, 680) << u"home/NavigationContent.qml"_qs << false
        << QStringList{u"navigationShow"_qs, u"navigationRecent"_qs, u"navigationDevices"_qs,
                       u"navigationSettings"_qs, u"navigationAbout"_qs};
    QTest::newRow("settings") << QSize(820, 680) << u"settings/SettingsPage.qml"_qs << false
                              << QStringList{};
    QTest::newRow("about") << QSize(820, 680) << u"settings/AboutPage.qml"_qs << false
                           << QStringList{};
    QTest::newRow("network log") << QSize(820, 680) << u"settings/NetworkLogPage.qml"_qs << false
                                 << QStringList{};
    QTest::newRow("pairing page") << QSize(820, 680) << u"pair"_qs << false
                                  << QStringList{u"backButton"_qs, u"advancedButton"_qs,
                                                 u"approveButton"_qs, u"declineButton"_qs};
    QTest::newRow("pairing page, right to left")
        << QSize(400, 500) << u"pair"_qs << true
        << QStringList{u"backButton"_qs, u"approveButton"_qs, u"declineButton"_qs};
}

void TestKeyboard::tabStaysOnTheTopmostPage() {
    QFETCH(QSize, size);
    QFETCH(QString, page);
    QFETCH(bool, rightToLeft);
    QFETCH(QStringList, reached);
    Pages pages(size, rightToLeft);
    QVERIFY(pages.fixture.load());
    QQuickItem* topmost = nullptr;
    if (page == u"pair"_qs) {
        QVERIFY(pages.openPairPage());
        topmost = pages.topPage();
    } else if (!page.isEmpty()) {
        QVERIFY(pages.push(page));
        topmost = pages.topPage();
    } else {
        QTRY_VERIFY(pages.topPage());
        QQuickItem* welcome = pages.fixture.item(u"welcomeLayer"_qs);
        topmost =
            welcome && welcome->isVisible() && welcome->opacity() > 0 ? welcome : pages.topPage();
    }
    QVERIFY(topmost);
    QTest::qWait(50);

    const test::FocusRound round = test::tabRound(pages.fixture.window, topmost);
    const QList<QQuickItem*>& forward = round.stops;
    QVERIFY2(round.fault.isEmpty(),
             qPrintable(round.fault + u"; stops: "_qs + namesOf(forward).join(u", "_qs)));
    QVERIFY(!forward.isEmpty());
    for (const QString& name : reached) {
        bool found = false;
        for (const QQuickItem* stop : forward) {
            found = found || stop->objectName() == name;
        }
        QVERIFY2(found,
                 qPrintable(name + u" not reached; stops: "_qs + namesOf(forward).join(u", "_qs)));
    }
    QString fault;
    QVERIFY2(inReadingOrder(forward, rightToLeft, fault),
             qPrintable(fault + u"; stops: "_qs + namesOf(forward).join(u", "_qs)));

    // Shift+Tab: the same stops the other way round, from the first stop.
    QCOMPARE(pages.fixture.window.activeFocusItem(), forward.first());
    const test::FocusRound back = test::tabRound(pages.fixture.window, topmost, true);
    QVERIFY2(back.fault.isEmpty(), qPrintable(back.fault));
    const QList<QQuickItem*> expected(forward.rbegin(), forward.rend());
    QCOMPARE(namesOf(back.stops), namesOf(expected));
}

void TestKeyboard::enterPressesTheFocusedControl_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// On the pairing page Tab reaches Decline; the key answers the request
// with a refusal, once.
void TestKeyboard::enterPressesTheFocusedControl() {
    QFETCH(int, key);
    Pages pages(QSize(820, 680));
    QVERIFY(pages.fixture.load());
    QVERIFY(pages.openPairPage());
    QQuickWindow& window = pages.fixture.window;
    QQuickItem* decline = pages.fixture.item(u"declineButton"_qs);
    QVERIFY(decline);
    QVERIFY(test::tabTo(window, decline));
    QVERIFY(decline->property("visualFocus").toBool());
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(&window, Qt::Key(key), modifiers);
    QTRY_COMPARE(pages.answers, QList<bool>{false});
}

void TestKeyboard::escapeClosesTheFilterMenu() {
    Pages pages(QSize(820, 680));
    QVERIFY(pages.fixture.load());
    QVERIFY(pages.push(u"showtab/ShowTab.qml"_qs));
    QQuickItem* button = nullptr;
    QTRY_VERIFY((button = pages.fixture.shown(u"deviceTypeFilter"_qs)));
    pages.fixture.click(button);
    QObject* menu = nullptr;
    QTRY_VERIFY((menu = pages.fixture.find(u"deviceTypeFilterMenu"_qs)) &&
                menu->property("opened").toBool());
    QTest::keyClick(&pages.fixture.window, Qt::Key_Escape);
    QTRY_VERIFY(!menu->property("visible").toBool());
    // The button opens it again on Return.
    QVERIFY(test::tabTo(pages.fixture.window, button));
    QTest::keyClick(&pages.fixture.window, Qt::Key_Return);
    QTRY_VERIFY(menu->property("opened").toBool());
    QTest::keyClick(&pages.fixture.window, Qt::Key_Escape);
    QTRY_VERIFY(!menu->property("visible").toBool());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
