/*
 * Opens dialogs through the screen interface in a real window, answers them with synthetic clicks
 * and keys, and checks the value each dialog task returns. Tests pass the task to start(), which
 * hands back an Outcome that is filled in later, so they wait for its ended flag before they read
 * the value. The window and its root view come from a fixture that init() builds anew for every
 * test, and input is sent only after the awaited item is visible, because an earlier click or key
 * would miss the dialog.
 */
#include <QJSEngine>
#include <QMetaEnum>
#include <QQmlComponent>
#include <QTest>
#include <cmath>

#include "tests/support/shell_fixture.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using vf::test::ShellFixture;

// Lets a data table hold this type in a column. confirmAnswers() needs it to keep a Cancel (false)
// apart from a dialog closed without an answer (no value).
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// Holds both tags and an entity, so a label that read it as rich text would show "Eve & x" instead
// of these characters.
const QString kMarkup = QStringLiteral("<b>Eve</b> &amp; <i>x</i>");

// The result of a dialog task once it has ended.
template <class T>
struct Outcome {
    // Kept apart from the value, because a default value such as false or nullopt is also a valid
    // answer and could not tell a finished dialog from an open one.
    bool ended = false;
    T value{};
};

// Runs the task and returns at once with an Outcome to poll. The callback holds its own reference
// to that Outcome, so a dialog may end after the caller has dropped the result. The context limits
// the callback's life: once that object is destroyed, the callback no longer runs and ended stays
// false.
template <class T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task, QObject* context) {
    auto outcome = std::make_shared<Outcome<T>>();
    // A task can only be moved, so the caller gives it up here. Both fields are written in one
    // callback on the event loop's thread, so a polling test cannot see ended set with the value
    // still missing.
    QCoro::connect(std::move(task), context, [outcome](T value) {
        outcome->ended = true;
        outcome->value = std::move(value);
    });
    return outcome;
}

}  // namespace

// The dialogs through the screen interface, driven by mouse and keyboard in
// a window.
class TestDialogs : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void textInputReturnsTheTrimmedText_data();
    void textInputReturnsTheTrimmedText();
    void digitsOnlyBlocksLetters();
    void textInputCancelGivesNone();
    void confirmAnswers_data();
    void confirmAnswers();
    void messageDialog_data();
    void messageDialog();
    void titlesAndMessagesShowMarkupAsText_data();
    void titlesAndMessagesShowMarkupAsText();
    void escapeClosesOnlyTheDialogThenPopsThenStops();
    void dialogEndsWithNoneWhenTheRootGoes();
    void aDialogThatCannotBeBuiltGivesNone();
    void everyDialogKindNamesAComponentThatLoads();

  private:
    // The point lies in the top left corner, clear of the panel, which rests along the bottom edge
    // of the window.
    void clickOutside() { QTest::mouseClick(&fixture_->window, Qt::LeftButton, {}, QPoint(4, 4)); }
    // The visible item of that name, once it is there (null after 5 s).
    QQuickItem* waitForItem(const char* name) {
        // The item is looked up anew on every poll, because it may not exist until the dialog has
        // been built. The result of the wait is ignored and the final lookup decides, so a timeout
        // gives null and the caller's QVERIFY reports it.
        const QString objectName = QString::fromLatin1(name);
        (void)QTest::qWaitFor([&] {
            QQuickItem* item = fixture_->item(objectName);
            return item && item->isVisible();
        });
        QQuickItem* item = fixture_->item(objectName);
        return item && item->isVisible() ? item : nullptr;
    }
    // Sends the keys to the window, which passes them to the item with active focus, so callers
    // wait for the field's focus first. Only Latin-1 characters survive the conversion; others
    // become a null character.
    void type(const QString& text) {
        for (QChar c : text) {
            QTest::keyClick(&fixture_->window, c.toLatin1());
        }
    }
    // Counts the pages on the stack, so 1 means that only the first page is left. The root view
    // has to be loaded, as the item is used without a null check.
    int navigatorDepth() const {
        return fixture_->item(QStringLiteral("navigator"))->property("depth").toInt();
    }

    std::unique_ptr<ShellFixture> fixture_;
};

// A failed check here makes the test function itself be skipped. The window must be active before
// a test starts, or no item gets active focus and the key clicks have no receiver.
void TestDialogs::init() {
    fixture_ = std::make_unique<ShellFixture>();
    QVERIFY(fixture_->load());
    QVERIFY(QTest::qWaitForWindowActive(&fixture_->window));
}

// Destroys the old window and engine before the next init(). Without this, make_unique would build
// the new fixture while the old one was still alive.
void TestDialogs::cleanup() {
    fixture_.reset();
}

void TestDialogs::textInputReturnsTheTrimmedText_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pressEnter");
    QTest::addColumn<QString>("result");
    QTest::newRow("spaces around, OK")
        << QString() << QStringLiteral("  name  ") << false << QStringLiteral("name");
    QTest::newRow("spaces around, Enter")
        << QString() << QStringLiteral("  name  ") << true << QStringLiteral("name");
    // OK on an empty field is still an answer: the result is an empty string, not the missing
    // value that Cancel gives.
    QTest::newRow("empty") << QString() << QString() << false << QString();
    // Typing after "Living room" gives "Living room 2 ". Trimming removes the last space and
    // leaves the ones inside the text.
    QTest::newRow("initial text kept") << QStringLiteral("Living room") << QStringLiteral(" 2 ")
                                       << true << QStringLiteral("Living room 2");
}

void TestDialogs::textInputReturnsTheTrimmedText() {
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(bool, pressEnter);
    QFETCH(QString, result);
    auto outcome = start(
        fixture_->screens->showTextInputDialog(QStringLiteral("Name"), initial, QString(), false),
        fixture_->shell);
    QQuickItem* field = waitForItem("textField");
    QVERIFY(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QCOMPARE(field->property("text").toString(), initial);
    // Puts the cursor after the initial text and drops any selection, so that typing appends to
    // the text instead of replacing it.
    QTest::keyClick(&fixture_->window, Qt::Key_End);
    type(typed);
    if (pressEnter) {
        QTest::keyClick(&fixture_->window, Qt::Key_Return);
    } else {
        fixture_->click(fixture_->item(QStringLiteral("okButton")));
    }
    QTRY_VERIFY(outcome->ended);
    // Checked before the value is read, since dereferencing an empty optional is undefined.
    QVERIFY(outcome->value.has_value());
    QCOMPARE(*outcome->value, result);
}

void TestDialogs::digitsOnlyBlocksLetters() {
    auto outcome = start(
        fixture_->screens->showTextInputDialog(QStringLiteral("Port"), QString(), QString(), true),
        fixture_->shell);
    QQuickItem* field = waitForItem("textField");
    QVERIFY(field);
    QTRY_VERIFY(field->hasActiveFocus());
    // Letters, the minus, and the space are all refused one key at a time, while the digits around
    // them still arrive: 4, 1, 2, 8, 7.
    type(QStringLiteral("4a1b2-8 7x"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("41287"));
    QTest::keyClick(&fixture_->window, Qt::Key_Enter);
    QTRY_VERIFY(outcome->ended);
    QCOMPARE(outcome->value, std::optional<QString>(QStringLiteral("41287")));
}

// The field already holds "x", so this shows that Cancel discards the text rather than returning
// it unchanged.
void TestDialogs::textInputCancelGivesNone() {
    auto outcome = start(fixture_->screens->showTextInputDialog(
                             QStringLiteral("Name"), QStringLiteral("x"), QString(), false),
                         fixture_->shell);
    QVERIFY(waitForItem("textField"));
    fixture_->click(fixture_->item(QStringLiteral("cancelButton")));
    QTRY_VERIFY(outcome->ended);
    QCOMPARE(outcome->value, std::nullopt);
}

// There are three different answers: true for OK and both Enter keys, false for Cancel, and no
// value when the dialog is dismissed by a tap outside or by Escape.
void TestDialogs::confirmAnswers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<std::optional<bool>>("result");
    QTest::newRow("OK") << QStringLiteral("okButton") << std::optional<bool>(true);
    QTest::newRow("Cancel") << QStringLiteral("cancelButton") << std::optional<bool>(false);
    QTest::newRow("tap outside") << QStringLiteral("outside") << std::optional<bool>();
    QTest::newRow("Escape") << QStringLiteral("escape") << std::optional<bool>();
    QTest::newRow("Return") << QStringLiteral("return") << std::optional<bool>(true);
    QTest::newRow("Enter of the keypad") << QStringLiteral("enter") << std::optional<bool>(true);
}

void TestDialogs::confirmAnswers() {
    QFETCH(QString, how);
    QFETCH(std::optional<bool>, result);
    auto outcome = start(
        fixture_->screens->showConfirmDialog(QStringLiteral("Stop?"), QStringLiteral("Sure?")),
        fixture_->shell);
    QVERIFY(waitForItem("okButton"));
    if (how == QStringLiteral("outside")) {
        clickOutside();
    } else if (how == QStringLiteral("escape")) {
        QTest::keyClick(&fixture_->window, Qt::Key_Escape);
    } else if (how == QStringLiteral("return")) {
        QTest::keyClick(&fixture_->window, Qt::Key_Return);
    } else if (how == QStringLiteral("enter")) {
        // The keypad's key has its own code and carries the keypad modifier, so it is tested apart
        // from Return.
        QTest::keyClick(&fixture_->window, Qt::Key_Enter, Qt::KeypadModifier);
    } else {
        // For the two remaining rows the text in the table is itself the object name of the button
        // to click.
        fixture_->click(fixture_->item(how));
    }
    QTRY_VERIFY(outcome->ended);
    QCOMPARE(outcome->value, result);
}

// The result is a plain bool: true for the button, false for a dismissal, with no third state as
// in the confirm dialog.
void TestDialogs::messageDialog_data() {
    QTest::addColumn<bool>("destructive");
    QTest::addColumn<bool>("pressButton");
    QTest::newRow("button") << false << true;
    QTest::newRow("destructive, button") << true << true;
    QTest::newRow("tap outside") << false << false;
}

void TestDialogs::messageDialog() {
    QFETCH(bool, destructive);
    QFETCH(bool, pressButton);
    auto outcome = start(
        fixture_->screens->showMessageDialog(QStringLiteral("Failed"), QStringLiteral("It broke"),
                                             QStringLiteral("OK"), destructive),
        fixture_->shell);
    QQuickItem* button = waitForItem("confirmButton");
    QVERIFY(button);
    QQuickItem* panel = fixture_->item(QStringLiteral("dialogPanel"));
    // The expected colours are read from the theme, so a change of palette does not break the
    // test; only a panel that uses the wrong role does.
    QCOMPARE(
        panel->property("color").value<QColor>(),
        destructive ? fixture_->theme->errorContainer() : fixture_->theme->surfaceContainerLow());
    QVERIFY(panel->width() <= 440);
    // Along the bottom edge once it has opened.
    QTRY_VERIFY2(std::abs(panel->mapToScene(QPointF(0, panel->height())).y() -
                          fixture_->window.height()) < 1,
                 qPrintable(QString::number(panel->mapToScene(QPointF(0, panel->height())).y())));
    if (pressButton) {
        fixture_->click(button);
    } else {
        clickOutside();
    }
    QTRY_VERIFY(outcome->ended);
    QCOMPARE(outcome->value, pressButton);
}

void TestDialogs::titlesAndMessagesShowMarkupAsText_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("message") << QStringLiteral("message");
    QTest::newRow("confirm") << QStringLiteral("confirm");
}

// The outcome of start() is dropped here because only the labels matter. The callback's own
// reference keeps it valid until the dialog ends.
void TestDialogs::titlesAndMessagesShowMarkupAsText() {
    QFETCH(QString, kind);
    if (kind == QStringLiteral("message")) {
        start(fixture_->screens->showMessageDialog(kMarkup, kMarkup, QStringLiteral("OK"), false),
              fixture_->shell);
    } else {
        start(fixture_->screens->showConfirmDialog(kMarkup, kMarkup), fixture_->shell);
    }
    for (const char* name : {"dialogTitle", "dialogMessage"}) {
        QQuickItem* label = waitForItem(name);
        QVERIFY2(label, name);
        QCOMPARE(label->property("text").toString(), kMarkup);
        // The text property returns the raw string whatever the format is, so the comparison above
        // would pass for rich text too. This check is the one that proves the markup is not
        // interpreted.
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
    }
    QTest::keyClick(&fixture_->window, Qt::Key_Escape);
}

// Follows one key through three states: with a dialog open it closes only the dialog, with a
// second page it goes back one page, and on the first page it has no effect.
void TestDialogs::escapeClosesOnlyTheDialogThenPopsThenStops() {
    QQuickItem* navigator = fixture_->item(QStringLiteral("navigator"));
    QQmlComponent page(&fixture_->engine);
    page.setData("import QtQuick\nItem {}", QUrl());
    QJSValue stack = fixture_->engine.newQObject(navigator);
    // An object without a parent that is handed to the script engine would belong to its garbage
    // collector. The page lives on this function's stack and the navigator belongs to the view, so
    // neither may be deleted from there.
    QQmlEngine::setObjectOwnership(navigator, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&page, QQmlEngine::CppOwnership);
    // The push function belongs to the QML side and is called as a script method, with the
    // navigator as its "this" object.
    stack.property(QStringLiteral("push"))
        .callWithInstance(stack, {fixture_->engine.newQObject(&page)});
    QTRY_COMPARE(navigatorDepth(), 2);

    auto outcome = start(fixture_->screens->showConfirmDialog(QStringLiteral("Q"), QString()),
                         fixture_->shell);
    QVERIFY(waitForItem("okButton"));
    QTest::keyClick(&fixture_->window, Qt::Key_Escape);
    QTRY_VERIFY(outcome->ended);
    QCOMPARE(outcome->value, std::nullopt);
    // The depth is still 2, so the key that closed the dialog did not also reach the navigator.
    QCOMPARE(navigatorDepth(), 2);

    QTest::keyClick(&fixture_->window, Qt::Key_Escape);
    QTRY_COMPARE(navigatorDepth(), 1);
    // On the first page Escape does nothing.
    QTest::keyClick(&fixture_->window, Qt::Key_Escape);
    // Something that must not happen cannot be polled for, so the test gives a late pop 50 ms to
    // show itself.
    QTest::qWait(50);
    QCOMPARE(navigatorDepth(), 1);
    QVERIFY(!fixture_->shell->popRoute());
}

// Destroys the view under an open dialog. The task must still end, or the code awaiting it would
// hang. The callback can run because its context is the shell, which outlives the root view here.
void TestDialogs::dialogEndsWithNoneWhenTheRootGoes() {
    auto outcome = start(fixture_->screens->showConfirmDialog(QStringLiteral("Q"), QString()),
                         fixture_->shell);
    QVERIFY(waitForItem("okButton"));
    fixture_->root.reset();
    QTRY_VERIFY(outcome->ended);
    QCOMPARE(outcome->value, std::nullopt);
}

void TestDialogs::aDialogThatCannotBeBuiltGivesNone() {
    // Must exist before the dialog is opened, so that it catches the message logged during the
    // attempt.
    test::LogCapture log;
    // A kind the root view names no component for.
    const auto unknown = static_cast<DialogKind>(99);
    auto outcome = start(fixture_->screens->openDialog(unknown, {}), fixture_->shell);
    QTRY_VERIFY(outcome->ended);
    QCOMPARE(outcome->value, std::nullopt);
    QVERIFY(log.contains(QStringLiteral("Could not open dialog 99")));
}

// Walks the enum through its meta-object, so a newly added kind is covered without touching this
// test and fails here until the root view names a component for it.
void TestDialogs::everyDialogKindNamesAComponentThatLoads() {
    const QMetaEnum kinds = QMetaEnum::fromType<DialogKind>();
    for (int i = 0; i < kinds.keyCount(); ++i) {
        QVariant url;
        // A function written in QML without type annotations takes and returns QVariant, so both
        // the argument and the result have to be wrapped that way.
        QVERIFY(QMetaObject::invokeMethod(fixture_->root.get(), "dialogUrl",
                                          Q_RETURN_ARG(QVariant, url),
                                          Q_ARG(QVariant, kinds.value(i))));
        QVERIFY2(!url.toUrl().isEmpty(), kinds.key(i));
        QQmlComponent component(&fixture_->engine, url.toUrl());
        // Ready means the file was found and compiled. No object is created, so properties a
        // dialog needs at creation do not have to be supplied.
        QVERIFY2(component.isReady(), qPrintable(QString::fromLatin1(kinds.key(i)) +
                                                 QLatin1Char(' ') + component.errorString()));
    }
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
