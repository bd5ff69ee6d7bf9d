/*
 * Opens settings dialogs in a loaded window, operates them with simulated clicks and keys, and
 * checks what gets stored, which restarts are requested and whether the dialog closes. A new
 * window, store and view model are set up for each test; dialogs go through the real screens
 * object, while the server restart is replaced by a callback that records "alias:port". Dialogs
 * appear and vanish over time, so the tests look items up by object name and wait for them, and
 * use retrying comparisons for results that arrive later.
 */
#include <QTest>

#include "app/ui/settings/settings_view_model.h"
#include "app/ui/shell/snack_bar_model.h"
#include "tests/support/paired_store.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using vf::test::ShellFixture;

// The settings dialogs in the real root view, driven by mouse and keyboard:
// what the dialogs hand to their forms and when they close.
class TestSettingsScreens : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls init() before and cleanup() after each test function, so no dialog or setting
    // carries over.
    void init();
    void cleanup();
    void enterInThePortFieldSavesAndRestarts();
    void invalidRangeKeepsThePortDialogOpen();
    void accentCancelRestoresTheOpeningColour();
    void accentOutsideKeepsThePick();
    void quickOptionsStoreAtOnce();

  private:
    // The visible item of that name in the window's visual tree (dialogs
    // and repeated delegates included), once it is there; null after 5 s.
    static QQuickItem* visibleNamed(QQuickItem* item, const QString& name) {
        // isVisible() takes the ancestors into account, so a hidden item rules out its whole
        // subtree and the search can stop here.
        if (!item || !item->isVisible()) {
            return nullptr;
        }
        if (item->objectName() == name) {
            return item;
        }
        // Depth first, in child order: if several visible items share the name, the first one
        // found wins.
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = visibleNamed(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    // The wait's result is dropped because the second search gives the answer: the item, or null
    // on a timeout. Callers check for null where a missing item should fail the test.
    QQuickItem* waitForItem(const char* name) {
        const QString objectName = QString::fromLatin1(name);
        (void)QTest::qWaitFor(
            [&] { return visibleNamed(fixture_->window.contentItem(), objectName) != nullptr; });
        return visibleNamed(fixture_->window.contentItem(), objectName);
    }
    // True as soon as no visible item has the name, false if one is still there when the wait
    // times out.
    bool gone(const char* name) {
        const QString objectName = QString::fromLatin1(name);
        return QTest::qWaitFor(
            [&] { return visibleNamed(fixture_->window.contentItem(), objectName) == nullptr; });
    }

    std::unique_ptr<ShellFixture> fixture_;
    std::unique_ptr<test::PairedStore> data_;
    // Not owned here: the fixture's engine is its parent and deletes it, so the pointer is stale
    // between cleanup() and the next init().
    SettingsViewModel* model_ = nullptr;
    QStringList restarts_;
};

void TestSettingsScreens::init() {
    fixture_ = std::make_unique<ShellFixture>();
    data_ = std::make_unique<test::PairedStore>();
    test::runTask(data_->settings->setDeviceName(QStringLiteral("Desk")));
    restarts_.clear();
    QmlAppScreens* screens = fixture_->screens.get();
    SettingsViewModel::Parts parts;
    parts.settings = data_->settings;
    // The empty deleter makes this a non-owning pointer. The fixture keeps ownership, and a normal
    // deleter would destroy the screens a second time.
    parts.screens = std::shared_ptr<AppScreens>(screens, [](AppScreens*) {});
    parts.openDialog = [screens](DialogKind kind, QVariantMap properties) {
        return screens->openDialog(kind, std::move(properties));
    };
    parts.restartServer = [this](QString alias, int port) -> QCoro::Task<> {
        restarts_ << alias + QLatin1Char(':') + QString::number(port);
        co_return;
    };
    model_ = new SettingsViewModel(std::move(parts), &fixture_->engine);
    QVERIFY(fixture_->load());
}

void TestSettingsScreens::cleanup() {
    // The fixture goes first, taking the engine and the model with it, so the store outlasts the
    // objects that use it.
    fixture_.reset();
    data_.reset();
}

void TestSettingsScreens::enterInThePortFieldSavesAndRestarts() {
    model_->openPortDiscovery();
    QQuickItem* field = waitForItem("portField");
    QVERIFY(field);
    // Emptied first, so that the four typed digits give exactly 5000 and aren't added to the port
    // already shown. The click then gives the field the focus for the keys, which are sent to the
    // window.
    field->setProperty("text", QString());
    fixture_->click(field);
    for (const char* key : {"5", "0", "0", "0"}) {
        QTest::keyClick(&fixture_->window, key[0]);
    }
    QTest::keyClick(&fixture_->window, Qt::Key_Return);
    QTRY_COMPARE(restarts_, QStringList{QStringLiteral("Desk:5000")});
    QCOMPARE(data_->settings->state().port, 5000);
    QVERIFY(gone("portField"));
}

void TestSettingsScreens::invalidRangeKeepsThePortDialogOpen() {
    // Invalid because the range starts at 99 and ends at 1.
    test::runTask(data_->settings->setScanIpRange(QStringLiteral("192.168.0.99-1")));
    // Forgets the write made by this setup, so the check for no writes below covers the dialog
    // alone.
    data_->store->writes.clear();
    model_->openPortDiscovery();
    QQuickItem* ok = waitForItem("okButton");
    fixture_->click(ok);
    QTRY_COMPARE(fixture_->shell->snackBar()->text(), QStringLiteral("Invalid IP range"));
    QVERIFY(fixture_->shell->snackBar()->error());
    QVERIFY(waitForItem("portField"));  // still open
    QVERIFY(data_->store->writes.isEmpty());
    QVERIFY(restarts_.isEmpty());
}

void TestSettingsScreens::accentCancelRestoresTheOpeningColour() {
    model_->openAccentColor();
    QQuickItem* swatch = waitForItem("swatch0");
    QVERIFY(swatch);
    fixture_->click(swatch);
    QTRY_VERIFY(data_->settings->state().primaryColor.has_value());  // live
    fixture_->click(waitForItem("cancelButton"));
    // The colour was already stored by the click, so cancelling has to undo it. Nothing was set at
    // the start, hence the value must become absent again and its key must leave the store.
    QTRY_COMPARE(data_->settings->state().primaryColor, std::optional<quint32>());
    QVERIFY(!data_->store->contains(QStringLiteral("primary_color")));
}

void TestSettingsScreens::accentOutsideKeepsThePick() {
    model_->openAccentColor();
    QQuickItem* swatch = waitForItem("swatch3");
    fixture_->click(swatch);
    QTRY_VERIFY(data_->settings->state().primaryColor.has_value());
    const std::optional<quint32> picked = data_->settings->state().primaryColor;
    // A point near the window's corner, outside the dialog, which closes it without a button.
    QTest::mouseClick(&fixture_->window, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(gone("swatch3"));
    // Gives a late restore time to happen, so the comparison would catch a pick that is undone
    // after the dialog has closed.
    QTest::qWait(100);
    QCOMPARE(data_->settings->state().primaryColor, picked);
}

void TestSettingsScreens::quickOptionsStoreAtOnce() {
    QmlAppScreens* screens = fixture_->screens.get();
    bool ended = false;
    std::optional<QVariant> result;
    // Connects to the task instead of waiting for it, so the test can go on and use the open
    // sheet. The callback writes to two locals by reference, so it must run before this function
    // returns.
    QCoro::connect(screens->openDialog(DialogKind::QuickOptions, {}), fixture_->shell,
                   [&](std::optional<QVariant> value) {
                       ended = true;
                       result = std::move(value);
                   });
    QQuickItem* row = waitForItem("quickAutoplay");
    QVERIFY(row);
    // Autoplay has to be on at the start, as the single click below is expected to turn it off.
    QVERIFY(data_->settings->state().slideshowAutoplay);
    fixture_->click(row);
    QTRY_VERIFY(!data_->settings->state().slideshowAutoplay);
    QTest::mouseClick(&fixture_->window, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(gone("quickAutoplay"));
    QVERIFY(!data_->settings->state().slideshowAutoplay);  // kept after a tap outside
    // The sheet ends with no answer.
    QTRY_VERIFY(ended);
    QVERIFY(!result);
}

// Needs a full GUI application, unlike a test without windows, because the root view is loaded and
// receives input events.
QTEST_MAIN(TestSettingsScreens)
#include "tst_settings_screens.moc"
