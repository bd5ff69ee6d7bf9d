// Every dialog of the application in the smallest window (400 × 500): it
// stays inside the window; where its content does not fit, the content
// scrolls with its scroll bar shown and the scroll bar reaches the content's
// end; its answering button is then in the window and a real click on it
// closes the dialog with its answer, and the log tells when it opened and
// when it closed. By keyboard alone: Tab and Shift+Tab walk the dialog's
// shown controls and never leave it, Return on the answering button answers
// as a click does, Enter answers a question with its default button and
// Escape dismisses. And the port dialog's info
// tooltips sit by their icons, in both reading directions.
#include <QMetaEnum>
#include <QQuickItem>
#include <QTest>
#include <functional>

#include "app/i18n/locale_settings.h"
#include "app/ui/devices/devices_view_model.h"
#include "app/ui/settings/accent_color_form.h"
#include "app/ui/settings/language_form.h"
#include "app/ui/settings/port_discovery_form.h"
#include "tests/support/focus_walk.h"
#include "tests/support/paired_store.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using vf::test::sceneRect;

Q_DECLARE_METATYPE(std::function<bool(const std::optional<QVariant>&)>)

namespace {

using Answer = std::function<bool(const std::optional<QVariant>&)>;

const QSize kSmallest(400, 500);

// A peer's long name or message: many lines in any dialog.
QString longText() {
    return QStringLiteral("Eve's tablet in the living room ").repeated(40);
}

bool inside(const QRectF& rect, const QRectF& bounds) {
    return rect.left() >= bounds.left() - 0.5 && rect.top() >= bounds.top() - 0.5 &&
           rect.right() <= bounds.right() + 0.5 && rect.bottom() <= bounds.bottom() + 0.5;
}

// Opened: no ancestor still fading or growing in.
bool settled(QQuickItem* item) {
    for (QQuickItem* it = item; it; it = it->parentItem()) {
        if (!qFuzzyCompare(it->opacity(), 1.0) || !qFuzzyCompare(it->scale(), 1.0)) {
            return false;
        }
    }
    return true;
}

// The flickable that scrolls: the item itself, or a scroll view's own.
QQuickItem* flickableOf(QQuickItem* scroll) {
    if (scroll->property("contentY").isValid()) {
        return scroll;
    }
    return scroll->property("contentItem").value<QQuickItem*>();
}

ThemeInputs direction(bool rightToLeft) {
    ThemeInputs inputs;
    inputs.rightToLeft = rightToLeft;
    return inputs;
}

// The dialogs' data and models over settings and paired devices in memory.
struct Rig {
    test::ShellFixture fixture;
    test::PairedStore data;
    DevicesViewModel* devices = nullptr;

    explicit Rig(QSize size = kSmallest, bool rightToLeft = false)
        : fixture(direction(rightToLeft), size) {
        test::runTask(data.settings->setDeviceName(QStringLiteral("Desk")));
        QmlAppScreens* screens = fixture.screens.get();
        DevicesViewModel::Parts parts;
        parts.screens = std::shared_ptr<AppScreens>(screens, [](AppScreens*) {});
        parts.paired = data.paired;
        parts.settings = data.settings;
        parts.openDialog = [screens](DialogKind kind, QVariantMap properties) {
            return screens->openDialog(kind, std::move(properties));
        };
        parts.fetchPeerInfo = [](QString, int) -> QCoro::Task<std::optional<Device>> {
            co_return std::nullopt;
        };
        parts.smartScan = [] {};
        devices = new DevicesViewModel(std::move(parts), &fixture.engine);
        QList<Device> nearby;
        for (int i = 0; i < 12; ++i) {
            Device d;
            d.alias = QStringLiteral("Nearby device %1").arg(i);
            d.ip = QStringLiteral("10.0.0.%1").arg(i + 10);
            d.fingerprint = QStringLiteral("fp-%1").arg(i);
            d.deviceType = DeviceType::Linux;
            nearby << d;
        }
        devices->setNearbyDevices(nearby, false);
    }

    std::shared_ptr<AppScreens> screens() {
        return std::shared_ptr<AppScreens>(fixture.screens.get(), [](AppScreens*) {});
    }

    // The properties the dialog opens with; forms become the shell's
    // children.
    QVariantMap properties(DialogKind dialog) {
        QVariantMap p;
        auto put = [&p](const char* key, const QVariant& value) {
            p.insert(QString::fromLatin1(key), value);
        };
        if (dialog == DialogKind::Confirm) {
            put("title", QStringLiteral("Delete ") + longText() + QStringLiteral("?"));
            put("text", longText());
        } else if (dialog == DialogKind::TextInput) {
            put("title", QStringLiteral("Device name"));
            put("initialText", QStringLiteral("Desk"));
        } else if (dialog == DialogKind::Message) {
            put("title", QStringLiteral("Pairing failed"));
            put("message", longText());
            put("confirmLabel", QStringLiteral("OK"));
        } else if (dialog == DialogKind::PortDiscovery) {
            put("form", QVariant::fromValue(
                            new PortDiscoveryForm(data.settings, screens(), fixture.shell)));
        } else if (dialog == DialogKind::Language) {
            LanguageForm::Parts parts;
            parts.settings = data.settings;
            parts.screens = screens();
            parts.languageName = [](AppLocale locale) { return appLocaleTag(locale); };
            put("form", QVariant::fromValue(new LanguageForm(std::move(parts), fixture.shell)));
        } else if (dialog == DialogKind::AccentColor) {
            put("form",
                QVariant::fromValue(new AccentColorForm(data.settings, nullptr, fixture.shell)));
        } else if (dialog == DialogKind::Interval) {
            put("initialSeconds", 7);
        } else if (dialog == DialogKind::TransitionPicker) {
            put("current", QStringLiteral("slide"));
        } else if (dialog == DialogKind::EditDevice) {
            FavoriteDevice device = test::PairedStore::device(QStringLiteral("Eve"));
            device.editedAlias = longText();
            put("device", QVariant::fromValue(device));
        } else if (dialog == DialogKind::AddByAddress) {
            AddressLookupModel* lookup = devices->newAddressLookup();
            QJSEngine::setObjectOwnership(lookup, QJSEngine::CppOwnership);
            lookup->setParent(fixture.shell);
            put("lookup", QVariant::fromValue(lookup));
        }
        return p;
    }
};

Answer is(const QVariant& expected) {
    return
        [expected](const std::optional<QVariant>& result) { return result && *result == expected; };
}

Answer none() {
    return [](const std::optional<QVariant>& result) { return !result.has_value(); };
}

// The dialog's own item: the popup's, right below the window's overlay.
QQuickItem* dialogItem(QQuickItem* inside) {
    QQuickItem* item = inside;
    while (item && item->parentItem() && !item->parentItem()->inherits("QQuickOverlay")) {
        item = item->parentItem();
    }
    return item;
}

// A dialog opened over the rig, its answer kept once it has ended.
struct Opened {
    bool ended = false;
    std::optional<QVariant> result;
    QQuickItem* popup = nullptr;

    bool open(Rig& rig, DialogKind dialog) {
        QCoro::connect(rig.fixture.screens->openDialog(dialog, rig.properties(dialog)),
                       rig.fixture.shell, [this](std::optional<QVariant> value) {
                           ended = true;
                           result = std::move(value);
                       });
        QQuickItem* scroll = nullptr;
        if (!QTest::qWaitFor([&] {
                return (scroll = rig.fixture.shown(u"dialogScroll"_qs)) && settled(scroll);
            })) {
            return false;
        }
        popup = dialogItem(scroll);
        return popup != nullptr;
    }
};

}  // namespace

class TestDialogLayouts : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void buttonsReachableInTheSmallestWindow_data();
    void buttonsReachableInTheSmallestWindow();
    void keyboardWalksTheDialog_data();
    void keyboardWalksTheDialog();
    void escapeDismisses_data();
    void escapeDismisses();
    void enterAnswersWithTheDefault_data();
    void enterAnswersWithTheDefault();
    void arrowsMoveWithinTheChoices();
    void infoTipSitsByItsIcon_data();
    void infoTipSitsByItsIcon();
};

void TestDialogLayouts::initTestCase() {
    replaceLocaleSettings(nullptr);  // English
}

void TestDialogLayouts::buttonsReachableInTheSmallestWindow_data() {
    QTest::addColumn<DialogKind>("dialog");
    // The content's last item, which scrolling must bring into view.
    QTest::addColumn<QString>("last");
    // The button that answers, and what the dialog then answers.
    QTest::addColumn<QString>("button");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("question with a long text")
        << DialogKind::Confirm << u"dialogMessage"_qs << u"okButton"_qs << is(true);
    QTest::newRow("text question")
        << DialogKind::TextInput << u"textField"_qs << u"okButton"_qs << is(u"Desk"_qs);
    QTest::newRow("message with a long text")
        << DialogKind::Message << u"confirmButton"_qs << u"confirmButton"_qs << is(true);
    QTest::newRow("port and discovery")
        << DialogKind::PortDiscovery << u"rangeField"_qs << u"okButton"_qs << is(41287);
    QTest::newRow("language") << DialogKind::Language << u"language22"_qs << u"cancelButton"_qs
                              << none();
    QTest::newRow("accent colour")
        << DialogKind::AccentColor << u"dynamicButton"_qs << u"okButton"_qs << is(true);
    QTest::newRow("quick options")
        << DialogKind::QuickOptions << u"closeButton"_qs << u"closeButton"_qs << none();
    QTest::newRow("interval") << DialogKind::Interval << u"secondsUnit"_qs << u"setButton"_qs
                              << is(7);
    QTest::newRow("transition") << DialogKind::TransitionPicker << u"transitionRow4"_qs
                                << u"transitionRow4"_qs << is(u"none"_qs);
    QTest::newRow("edit device with a long name")
        << DialogKind::EditDevice << u"hideRow"_qs << u"okButton"_qs
        << Answer([](const std::optional<QVariant>& result) {
               return result && result->canConvert<FavoriteDevice>() &&
                      result->value<FavoriteDevice>().fingerprint == u"eve-fp"_qs;
           });
    QTest::newRow("add device, twelve found") << DialogKind::AddDevice << u"lookUpIpAddress"_qs
                                              << u"lookUpIpAddress"_qs << is(u"lookup"_qs);
    QTest::newRow("address lookup")
        << DialogKind::AddByAddress << u"addressField"_qs << u"cancelButton"_qs << none();
}

void TestDialogLayouts::buttonsReachableInTheSmallestWindow() {
    QFETCH(DialogKind, dialog);
    QFETCH(QString, last);
    QFETCH(QString, button);
    QFETCH(Answer, answer);
    Rig rig;
    QVERIFY(rig.fixture.load());
    QCOMPARE(rig.fixture.window.size(), kSmallest);
    // The log tells when the dialog has opened (the render stress clicks
    // its buttons from then on) and when it closed.
    test::LogCapture log;
    const QString kind =
        QString::fromLatin1(QMetaEnum::fromType<DialogKind>().valueToKey(int(dialog)));
    const QString openedLine = u"[AppScreens] Dialog "_qs + kind + u" opened"_qs;
    const QString closedLine = u"[AppScreens] Dialog "_qs + kind + u" closed"_qs;
    bool ended = false;
    std::optional<QVariant> result;
    QCoro::connect(rig.fixture.screens->openDialog(dialog, rig.properties(dialog)),
                   rig.fixture.shell, [&](std::optional<QVariant> value) {
                       ended = true;
                       result = std::move(value);
                   });
    QQuickItem* scroll = nullptr;
    QTRY_VERIFY((scroll = rig.fixture.shown(u"dialogScroll"_qs)) && settled(scroll));
    QTRY_VERIFY2(log.contains(openedLine), qPrintable(openedLine));
    QVERIFY(!log.contains(closedLine));
    QQuickItem* flickable = flickableOf(scroll);
    QVERIFY(flickable);
    const QRectF window(QPointF(0, 0), QSizeF(kSmallest));
    QVERIFY2(inside(sceneRect(scroll), window), QTest::currentDataTag());

    const double contentHeight = flickable->property("contentHeight").toDouble();
    QQuickItem* scrollBar = rig.fixture.shown(u"dialogScrollBar"_qs);
    if (contentHeight > flickable->height() + 0.5) {
        // Too high for the window: a shown scroll bar takes the content to
        // its end.
        QVERIFY2(scrollBar, QTest::currentDataTag());
        QCOMPARE(scrollBar->property("policy").toInt(), 2);  // ScrollBar.AlwaysOn
        for (int step = 0; step < 200 && !flickable->property("atYEnd").toBool(); ++step) {
            QMetaObject::invokeMethod(scrollBar, "increase");
        }
        QVERIFY2(flickable->property("atYEnd").toBool(), QTest::currentDataTag());
    } else {
        QVERIFY2(!scrollBar, QTest::currentDataTag());
    }
    // The content's end is in view.
    QQuickItem* lastItem = rig.fixture.shown(last);
    QVERIFY2(lastItem, qPrintable(last));
    const QRectF lastRect = sceneRect(lastItem);
    const QRectF scrollRect = sceneRect(scroll);
    QVERIFY2(lastRect.bottom() <= scrollRect.bottom() + 0.5 &&
                 lastRect.bottom() >= scrollRect.top() + std::min(lastRect.height(), 24.0),
             qPrintable(last));

    QQuickItem* answering = rig.fixture.shown(button);
    QVERIFY2(answering, qPrintable(button));
    const QRectF buttonRect = sceneRect(answering);
    QVERIFY2(inside(buttonRect, window), qPrintable(button));
    QTest::mouseClick(&rig.fixture.window, Qt::LeftButton, {}, buttonRect.center().toPoint());
    QTRY_VERIFY2(ended, qPrintable(button));
    QVERIFY2(answer(result), qPrintable(result ? result->toString() : u"none"_qs));
    QVERIFY2(log.contains(closedLine), qPrintable(closedLine));
}

void TestDialogLayouts::keyboardWalksTheDialog_data() {
    buttonsReachableInTheSmallestWindow_data();
}

void TestDialogLayouts::keyboardWalksTheDialog() {
    QFETCH(DialogKind, dialog);
    QFETCH(QString, button);
    QFETCH(Answer, answer);
    Rig rig(QSize(820, 680));
    QVERIFY(rig.fixture.load());
    Opened opened;
    QVERIFY(opened.open(rig, dialog));
    QQuickWindow& window = rig.fixture.window;
    QTRY_VERIFY2(test::inside(window.activeFocusItem(), opened.popup),
                 qPrintable(test::nameOf(window.activeFocusItem())));

    const test::FocusRound forward = test::tabRound(window, opened.popup);
    QVERIFY2(forward.fault.isEmpty(), qPrintable(forward.fault + u"; stops: "_qs +
                                                 test::namesOf(forward.stops).join(u", "_qs)));
    QVERIFY(!forward.stops.isEmpty());
    const test::FocusRound backward = test::tabRound(window, opened.popup, true);
    QVERIFY2(backward.fault.isEmpty(), qPrintable(backward.fault));
    const QList<QQuickItem*> reversed(forward.stops.rbegin(), forward.stops.rend());
    QCOMPARE(test::namesOf(backward.stops), test::namesOf(reversed));

    // Return on the answering button answers as its click does.
    QQuickItem* answering = rig.fixture.shown(button);
    QVERIFY2(answering, qPrintable(button));
    QVERIFY2(test::tabTo(window, answering),
             qPrintable(button + u" not reached; stops: "_qs +
                        test::namesOf(forward.stops).join(u", "_qs)));
    QTest::keyClick(&window, Qt::Key_Return);
    QTRY_VERIFY2(opened.ended, qPrintable(button));
    QVERIFY2(answer(opened.result),
             qPrintable(opened.result ? opened.result->toString() : u"none"_qs));
}

void TestDialogLayouts::escapeDismisses_data() {
    QTest::addColumn<DialogKind>("dialog");
    QTest::newRow("question") << DialogKind::Confirm;
    QTest::newRow("text question") << DialogKind::TextInput;
    QTest::newRow("message") << DialogKind::Message;
    QTest::newRow("interval") << DialogKind::Interval;
    QTest::newRow("transition") << DialogKind::TransitionPicker;
    QTest::newRow("edit device") << DialogKind::EditDevice;
    QTest::newRow("accent colour") << DialogKind::AccentColor;
}

void TestDialogLayouts::escapeDismisses() {
    QFETCH(DialogKind, dialog);
    Rig rig(QSize(820, 680));
    QVERIFY(rig.fixture.load());
    Opened opened;
    QVERIFY(opened.open(rig, dialog));
    // Also from a control inside it.
    QTest::keyClick(&rig.fixture.window, Qt::Key_Tab);
    QTest::keyClick(&rig.fixture.window, Qt::Key_Escape);
    QTRY_VERIFY(opened.ended);
    QVERIFY(!opened.result);
}

void TestDialogLayouts::enterAnswersWithTheDefault_data() {
    QTest::addColumn<DialogKind>("dialog");
    QTest::addColumn<int>("key");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("question, Return") << DialogKind::Confirm << int(Qt::Key_Return) << is(true);
    QTest::newRow("question, keypad Enter")
        << DialogKind::Confirm << int(Qt::Key_Enter) << is(true);
    QTest::newRow("text question, Return")
        << DialogKind::TextInput << int(Qt::Key_Return) << is(u"Desk"_qs);
}

// As the dialog opens, before any Tab.
void TestDialogLayouts::enterAnswersWithTheDefault() {
    QFETCH(DialogKind, dialog);
    QFETCH(int, key);
    QFETCH(Answer, answer);
    Rig rig(QSize(820, 680));
    QVERIFY(rig.fixture.load());
    Opened opened;
    QVERIFY(opened.open(rig, dialog));
    QTest::keyClick(&rig.fixture.window, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QTRY_VERIFY(opened.ended);
    QVERIFY2(answer(opened.result),
             qPrintable(opened.result ? opened.result->toString() : u"none"_qs));
}

// Up and Down move the focus through the transition choices (round at the
// ends) without choosing; Space then chooses.
void TestDialogLayouts::arrowsMoveWithinTheChoices() {
    Rig rig(QSize(820, 680));
    QVERIFY(rig.fixture.load());
    Opened opened;
    QVERIFY(opened.open(rig, DialogKind::TransitionPicker));
    QQuickWindow& window = rig.fixture.window;
    QQuickItem* first = rig.fixture.shown(u"transitionRow0"_qs);
    QVERIFY(first);
    QVERIFY(test::tabTo(window, first));
    QTest::keyClick(&window, Qt::Key_Down);
    QCOMPARE(test::nameOf(window.activeFocusItem()).section(u' ', 0, 0), u"transitionRow1"_qs);
    QTest::keyClick(&window, Qt::Key_Up);
    QTest::keyClick(&window, Qt::Key_Up);
    QQuickItem* last = window.activeFocusItem();
    QVERIFY(last && last->objectName().startsWith(u"transitionRow"_qs));
    QVERIFY(last != first);
    QVERIFY(!opened.ended);
    QTest::keyClick(&window, Qt::Key_Space);
    QTRY_VERIFY(opened.ended);
    QVERIFY(opened.result.has_value());
}

void TestDialogLayouts::infoTipSitsByItsIcon_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<QString>("field");
    QTest::newRow("default window, port") << QSize(820, 680) << false << u"portField"_qs;
    QTest::newRow("default window, range") << QSize(820, 680) << false << u"rangeField"_qs;
    QTest::newRow("smallest window, port") << kSmallest << false << u"portField"_qs;
    QTest::newRow("right to left, port") << QSize(820, 680) << true << u"portField"_qs;
    QTest::newRow("right to left, smallest") << kSmallest << true << u"multicastField"_qs;
}

void TestDialogLayouts::infoTipSitsByItsIcon() {
    QFETCH(QSize, size);
    QFETCH(bool, rightToLeft);
    QFETCH(QString, field);
    Rig rig(size, rightToLeft);
    QVERIFY(rig.fixture.load());
    const DialogKind dialog = DialogKind::PortDiscovery;
    bool ended = false;
    std::optional<QVariant> result;
    QCoro::connect(rig.fixture.screens->openDialog(dialog, rig.properties(dialog)),
                   rig.fixture.shell, [&](std::optional<QVariant> value) {
                       ended = true;
                       result = std::move(value);
                   });
    QQuickItem* fieldItem = nullptr;
    QTRY_VERIFY((fieldItem = rig.fixture.shown(field)) && settled(fieldItem));
    // The field's info icon: the other item of its row.
    QQuickItem* icon = nullptr;
    for (QQuickItem* sibling : fieldItem->parentItem()->childItems()) {
        if (sibling != fieldItem && sibling->isVisible()) {
            icon = sibling;
        }
    }
    QVERIFY(icon);
    const QRectF iconRect = sceneRect(icon);
    QTest::mouseMove(&rig.fixture.window, iconRect.center().toPoint());
    QObject* tip = nullptr;
    QTRY_VERIFY((tip = icon->findChild<QObject*>(u"infoTip"_qs)) &&
                tip->property("opened").toBool());
    auto* content = tip->property("contentItem").value<QQuickItem*>();
    QVERIFY(content && content->parentItem());
    const QRectF tipRect = sceneRect(content->parentItem());
    QVERIFY2(inside(tipRect, QRectF(QPointF(0, 0), QSizeF(size))), qPrintable(field));
    // Below the icon, its end edge under the icon's end edge.
    QVERIFY2(tipRect.top() >= iconRect.bottom() - 0.5 && tipRect.top() <= iconRect.bottom() + 30,
             qPrintable(u"top %1, icon bottom %2"_qs.arg(tipRect.top()).arg(iconRect.bottom())));
    const double tipEnd = rightToLeft ? tipRect.left() : tipRect.right();
    const double iconEnd = rightToLeft ? iconRect.left() : iconRect.right();
    QVERIFY2(qAbs(tipEnd - iconEnd) <= 1,
             qPrintable(u"tip end %1, icon end %2"_qs.arg(tipEnd).arg(iconEnd)));

    // Away from the icon the tip goes; Cancel then closes the dialog with
    // no answer.
    QQuickItem* cancel = rig.fixture.shown(u"cancelButton"_qs);
    QVERIFY(cancel);
    const QPoint cancelAt = sceneRect(cancel).center().toPoint();
    QTest::mouseMove(&rig.fixture.window, cancelAt);
    QTRY_VERIFY(!tip->property("opened").toBool());
    QTest::mouseClick(&rig.fixture.window, Qt::LeftButton, {}, cancelAt);
    QTRY_VERIFY(ended);
    QVERIFY(!result);
}

QTEST_MAIN(TestDialogLayouts)
#include "tst_dialog_layouts.moc"
