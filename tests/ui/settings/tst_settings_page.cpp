/*
 * Checks what the settings view model stores and which outside effects it sets off, using
 * in-memory settings and recording callbacks instead of a server, dialogs or a real clock. A test
 * builds a fresh rig, presets the answers or failures, drives the model and then compares the
 * stored state, the recorded calls and the shown errors. The callbacks read the presets when they
 * are called, so a preset must be in place before the action starts. Because the callbacks append
 * to one shared list, comparing that list also proves the order of effects that go to different
 * collaborators.
 */
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>

#include "app/ui/settings/settings_view_model.h"
#include "tests/support/fake_clock.h"
#include "tests/support/paired_store.h"
#include "tests/support/scripted_screens.h"

using namespace vf;

namespace {

// The settings page over real settings in memory, with fakes that record
// every call that leaves the page, in one list, in their order.
struct SettingsRig {
    // Must stay above screens, whose initializer takes it: members are initialized in the order of
    // their declaration.
    AppContainer container;
    test::PairedStore data;
    std::shared_ptr<test::ScriptedScreens> screens =
        std::make_shared<test::ScriptedScreens>(container);
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    // No value stands for a cancelled dialog, which differs from a value that holds an empty
    // string.
    std::optional<QString> typed;  // the text dialog's answer
    // What the dialog callback returns; no value means the dialog was cancelled.
    std::optional<QVariant> dialogResult;
    // When not empty, the restart callback throws with this text; when empty, the restart
    // succeeds.
    QString restartError;
    // The result that the autostart callback reports back to the model; false plays a failed
    // change.
    bool autostartWorks = true;
    QStringList calls;
    // Declared last so that it is destroyed first, while the list, the clock and the settings used
    // by its callbacks still exist. The callbacks capture this, so a rig must not be copied or
    // moved.
    std::unique_ptr<SettingsViewModel> model;

    // Seeds the name and port before the model exists. The expected strings in the tests, such as
    // "restart:Desk:41287", come from these two values.
    SettingsRig() {
        test::runTask(data.settings->setDeviceName(QStringLiteral("Desk")));
        test::runTask(data.settings->setPort(41287));
        SettingsViewModel::Parts parts;
        parts.settings = data.settings;
        parts.screens = screens;
        parts.clock = clock;
        // A coroutine lambda reaches its captures through the closure object and not through its
        // own frame, so the callback has to outlive the task that awaits it.
        parts.askText = [this](QString title, QString initial,
                               bool digits) -> QCoro::Task<std::optional<QString>> {
            // The record keeps the initial text and the input mode as well, for example
            // "ask:Device name:Desk:text", so a test can check how the dialog was opened.
            calls
                << QStringLiteral("ask:%1:%2:%3").arg(title, initial, digits ? u"digits" : u"text");
            co_return typed;
        };
        parts.openDialog = [this](DialogKind kind,
                                  QVariantMap properties) -> QCoro::Task<std::optional<QVariant>> {
            // Records the enumerator's name instead of its number, which gives readable entries
            // such as "dialog:PortDiscovery" that don't depend on the order of the enum.
            calls << QStringLiteral("dialog:") +
                         QString::fromLatin1(
                             QMetaEnum::fromType<DialogKind>().valueToKey(static_cast<int>(kind)));
            Q_UNUSED(properties)
            co_return dialogResult;
        };
        parts.restartServer = [this](QString alias, int port) -> QCoro::Task<> {
            // Recorded before the possible throw, so a failed restart still appears in the list
            // and a test can see which name and port were tried.
            calls << QStringLiteral("restart:%1:%2").arg(alias).arg(port);
            if (!restartError.isEmpty()) {
                throw std::runtime_error(restartError.toStdString());
            }
            co_return;
        };
        parts.clearNearbyDevices = [this] { calls << QStringLiteral("clearNearby"); };
        parts.restartMulticastDiscovery = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("restartMulticast");
            co_return;
        };
        parts.quickScan = [this] { calls << QStringLiteral("quickScan"); };
        // Reading the stored limit inside the callback exposes the order of the two steps: storing
        // 5 first gives "prune:5:stored 5", while pruning first would give "prune:5:stored 20".
        parts.applyRecentLimit = [this](int limit) -> QCoro::Task<> {
            // What the settings hold when the prune runs.
            calls << QStringLiteral("prune:%1:stored %2")
                         .arg(limit)
                         .arg(data.settings->state().recentMaxEntries);
            co_return;
        };
        parts.clearRecentHistory = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("clearRecent");
            co_return;
        };
        // A plain function and not a coroutine: the model gets success or failure as the return
        // value. The stored value is read here for the same reason as in the prune callback.
        parts.applyAutoStart = [this](bool on) {
            calls << QStringLiteral("autostart:%1:stored %2")
                         .arg(on)
                         .arg(data.settings->state().autostart);
            return autostartWorks;
        };
        // Adds the fake clock's time to the record, so a test can check the delay to the
        // millisecond without waiting in real time.
        parts.applySystemUi = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("systemUi:%1:at %2")
                         .arg(themeModeName(data.settings->state().themeMode))
                         .arg(clock->elapsedMs());
            co_return;
        };
        model = std::make_unique<SettingsViewModel>(std::move(parts));
        // Tests start with a running server unless they change it. This matters for the device
        // name, where an unchanged name restarts a stopped server but leaves a running one alone.
        model->setServerRunning(true);
    }

    // The calls after the dialogs.
    QStringList effects() const {
        // Filters by prefix and not by position, so an effect that came before a dialog would be
        // kept too. The order of the remaining calls is unchanged.
        QStringList result;
        for (const QString& c : calls) {
            if (!c.startsWith(QLatin1String("ask:")) && !c.startsWith(QLatin1String("dialog:"))) {
                result << c;
            }
        }
        return result;
    }
};

}  // namespace

// Qt Test runs a slot once for each row that the slot with the same name plus "_data" adds, and
// once if there is no such slot. The rig is local to the test function, so no row sees the state
// left by another.
class TestSettingsPage : public QObject {
    Q_OBJECT
  private slots:
    void recentLimit_data();
    void recentLimit();
    void deviceName_data();
    void deviceName();
    void restartServerWith_data();
    void restartServerWith();
    void portDialogRestartsOnEveryReturnedPort_data();
    void portDialogRestartsOnEveryReturnedPort();
    void themeCycle();
    void themeButtonWaitsBeforeTheSystemUi();
    void autostart_data();
    void autostart();
    void accent_data();
    void accent();
    void clearUnpinned_data();
    void clearUnpinned();
};

// The limit is 20 before the edit. A row that expects 20 and no effects therefore says that the
// input was dropped: nothing was stored and no prune ran.
void TestSettingsPage::recentLimit_data() {
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("effects");
    // The prune must get the corrected limit and not the typed one: 3 becomes 5, 5 is stored, and
    // the prune runs with 5.
    QTest::newRow("below the range: 5") << std::optional<QString>(QStringLiteral("3")) << 5
                                        << QStringList{QStringLiteral("prune:5:stored 5")};
    QTest::newRow("above the range: 100") << std::optional<QString>(QStringLiteral("500")) << 100
                                          << QStringList{QStringLiteral("prune:100:stored 100")};
    QTest::newRow("inside the range") << std::optional<QString>(QStringLiteral("42")) << 42
                                      << QStringList{QStringLiteral("prune:42:stored 42")};
    // This number doesn't fit in a 64-bit integer, so a plain conversion would fail. It still has
    // to count as too large and end at 100, not be ignored like junk.
    QTest::newRow("a huge number: 100")
        << std::optional<QString>(QStringLiteral("99999999999999999999999")) << 100
        << QStringList{QStringLiteral("prune:100:stored 100")};
    QTest::newRow("junk is ignored")
        << std::optional<QString>(QStringLiteral("12a")) << 20 << QStringList{};
    // Were the sign accepted, -7 would be raised to 5 like any number below the range; instead the
    // input is ignored.
    QTest::newRow("a sign is not a digit")
        << std::optional<QString>(QStringLiteral("-7")) << 20 << QStringList{};
    // A confirmed dialog with no text, as opposed to the next row, where the optional itself is
    // empty.
    QTest::newRow("empty is ignored") << std::optional<QString>(QString()) << 20 << QStringList{};
    QTest::newRow("cancelled") << std::optional<QString>() << 20 << QStringList{};
}

void TestSettingsPage::recentLimit() {
    QFETCH(std::optional<QString>, typed);
    QFETCH(int, stored);
    QFETCH(QStringList, effects);
    SettingsRig rig;
    rig.typed = typed;
    test::runTask(rig.model->editRecentLimitTask());
    // The dialog must come first and open with the current limit in digits mode. first() needs a
    // non-empty list, so this also relies on the dialog having been asked for.
    QCOMPARE(rig.calls.first(), QStringLiteral("ask:Maximum unpinned albums:20:digits"));
    QCOMPARE(rig.data.settings->state().recentMaxEntries, stored);
    QCOMPARE(rig.effects(), effects);
}

void TestSettingsPage::deviceName_data() {
    QTest::addColumn<std::optional<QString>>("typed");  // as the dialog returns it
    QTest::addColumn<bool>("serverRunning");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("effects");
    // The full sequence after a restart: forget the nearby devices, restart multicast discovery,
    // then scan. Lists are compared element by element, so a changed order fails the test.
    const QStringList restartDesk{QStringLiteral("restart:Desk:41287"),
                                  QStringLiteral("clearNearby"), QStringLiteral("restartMulticast"),
                                  QStringLiteral("quickScan")};
    QTest::newRow("same name, server running: nothing")
        << std::optional<QString>(QStringLiteral("Desk")) << true << QStringLiteral("Desk")
        << QStringList{};
    QTest::newRow("same name, server stopped: restart")
        << std::optional<QString>(QStringLiteral("Desk")) << false << QStringLiteral("Desk")
        << restartDesk;
    // The markup characters must reach both the settings and the restart unchanged, neither
    // escaped nor stripped.
    QTest::newRow("a new name: stored, then restart")
        << std::optional<QString>(QStringLiteral("<b>Me</b>")) << true
        << QStringLiteral("<b>Me</b>")
        << QStringList{QStringLiteral("restart:<b>Me</b>:41287"), QStringLiteral("clearNearby"),
                       QStringLiteral("restartMulticast"), QStringLiteral("quickScan")};
    // The server is stopped here, a state in which an unchanged name would restart it. The empty
    // effects thus show that blanks are rejected and not treated as "Desk" again.
    QTest::newRow("blanks: nothing") << std::optional<QString>(QStringLiteral("   ")) << false
                                     << QStringLiteral("Desk") << QStringList{};
    QTest::newRow("cancelled: nothing")
        << std::optional<QString>() << false << QStringLiteral("Desk") << QStringList{};
}

void TestSettingsPage::deviceName() {
    QFETCH(std::optional<QString>, typed);
    QFETCH(bool, serverRunning);
    QFETCH(QString, stored);
    QFETCH(QStringList, effects);
    SettingsRig rig;
    rig.typed = typed;
    // Replaces the running state set by the rig, and must come before the task, which decides on
    // the restart by it.
    rig.model->setServerRunning(serverRunning);
    test::runTask(rig.model->editDeviceNameTask());
    QCOMPARE(rig.calls.first(), QStringLiteral("ask:Device name:Desk:text"));
    QCOMPARE(rig.data.settings->state().deviceName, stored);
    QCOMPARE(rig.effects(), effects);
    QVERIFY(rig.screens->errors.isEmpty());
}

// An absent port or alias stands for the stored one. The failure text is what the restart callback
// throws, and shown tells whether the page is still there when the restart returns.
void TestSettingsPage::restartServerWith_data() {
    QTest::addColumn<std::optional<int>>("port");
    QTest::addColumn<std::optional<QString>>("alias");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("effects");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("the stored name and port, then discovery in order")
        << std::optional<int>() << std::optional<QString>() << QString() << true
        << QStringList{QStringLiteral("restart:Desk:41287"), QStringLiteral("clearNearby"),
                       QStringLiteral("restartMulticast"), QStringLiteral("quickScan")}
        << QStringList{};
    QTest::newRow("a given port and alias")
        << std::optional<int>(5000) << std::optional<QString>(QStringLiteral("Bob")) << QString()
        << true
        << QStringList{QStringLiteral("restart:Bob:5000"), QStringLiteral("clearNearby"),
                       QStringLiteral("restartMulticast"), QStringLiteral("quickScan")}
        << QStringList{};
    // The failure ends the sequence after its first step. The missing alias still falls back to
    // "Desk", while the given port 80 replaces the stored one.
    QTest::newRow("a failed restart: its text, no discovery")
        << std::optional<int>(80) << std::optional<QString>() << QStringLiteral("Port 80 is taken")
        << true << QStringList{QStringLiteral("restart:Desk:80")}
        << QStringList{QStringLiteral("Port 80 is taken")};
    // Leaving the page doesn't stop the restart itself; it drops what would follow, here discovery
    // and in the next row the error message.
    QTest::newRow("the page gone: no discovery")
        << std::optional<int>() << std::optional<QString>() << QString() << false
        << QStringList{QStringLiteral("restart:Desk:41287")} << QStringList{};
    QTest::newRow("the page gone: a failure shows nothing")
        << std::optional<int>() << std::optional<QString>() << QStringLiteral("broken") << false
        << QStringList{QStringLiteral("restart:Desk:41287")} << QStringList{};
}

void TestSettingsPage::restartServerWith() {
    QFETCH(std::optional<int>, port);
    QFETCH(std::optional<QString>, alias);
    QFETCH(QString, failure);
    QFETCH(bool, shown);
    QFETCH(QStringList, effects);
    QFETCH(QStringList, errors);
    SettingsRig rig;
    rig.restartError = failure;
    rig.model->setPageShown(shown);
    test::runTask(rig.model->restartServerWith(port, alias));
    QCOMPARE(rig.effects(), effects);
    QCOMPARE(rig.screens->errors, errors);
}

void TestSettingsPage::portDialogRestartsOnEveryReturnedPort_data() {
    QTest::addColumn<std::optional<QVariant>>("result");
    QTest::addColumn<QStringList>("effects");
    QTest::newRow("a new port") << std::optional<QVariant>(5000)
                                << QStringList{QStringLiteral("restart:Desk:5000"),
                                               QStringLiteral("clearNearby"),
                                               QStringLiteral("restartMulticast"),
                                               QStringLiteral("quickScan")};
    // 41287 is the port the rig stored and the server counts as running, yet a restart is
    // expected. The device name dialog differs: there the same name does nothing while the server
    // runs.
    QTest::newRow("the same port still restarts")
        << std::optional<QVariant>(41287)
        << QStringList{QStringLiteral("restart:Desk:41287"), QStringLiteral("clearNearby"),
                       QStringLiteral("restartMulticast"), QStringLiteral("quickScan")};
    QTest::newRow("cancelled: nothing") << std::optional<QVariant>() << QStringList{};
}

void TestSettingsPage::portDialogRestartsOnEveryReturnedPort() {
    QFETCH(std::optional<QVariant>, result);
    QFETCH(QStringList, effects);
    SettingsRig rig;
    rig.dialogResult = result;
    test::runTask(rig.model->openPortDiscoveryTask());
    QCOMPARE(rig.calls.first(), QStringLiteral("dialog:PortDiscovery"));
    QCOMPARE(rig.effects(), effects);
}

// Three taps from light must pass through system and dark and come back to light, so the cycle has
// no dead end.
void TestSettingsPage::themeCycle() {
    SettingsRig rig;
    test::runTask(rig.data.settings->setThemeMode(ThemeMode::light));
    QStringList seen;
    for (int tap = 0; tap < 3; ++tap) {
        rig.model->cycleThemeMode();
        // Read before the clock moves, which shows that the mode changes with the tap and doesn't
        // wait for the delayed system update.
        seen << rig.model->themeMode();
        rig.clock->advance(500);
    }
    QCOMPARE(seen, (QStringList{QStringLiteral("system"), QStringLiteral("dark"),
                                QStringLiteral("light")}));
    QCOMPARE(nextThemeMode(ThemeMode::dark), ThemeMode::light);
}

void TestSettingsPage::themeButtonWaitsBeforeTheSystemUi() {
    SettingsRig rig;
    rig.model->chooseThemeMode(QStringLiteral("dark"));
    QCOMPARE(rig.data.settings->state().themeMode, ThemeMode::dark);  // stored at once
    // Tests both sides of the 500 ms delay: nothing has happened at 499, and one more millisecond
    // triggers the update.
    rig.clock->advance(499);
    QCOMPARE(rig.effects(), QStringList{});
    rig.clock->advance(1);
    QCOMPARE(rig.effects(), QStringList{QStringLiteral("systemUi:dark:at 500")});
    rig.model->chooseThemeMode(QStringLiteral("sepia"));  // no such mode
    // Twice the delay, enough for a wrongly scheduled update to show up. The count below must stay
    // at one, the call from the first choice.
    rig.clock->advance(1000);
    QCOMPARE(rig.data.settings->state().themeMode, ThemeMode::dark);
    QCOMPARE(rig.effects().size(), 1);
}

void TestSettingsPage::autostart_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("works");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("off, applied") << false << true << QStringList{};
    // A failed change reports an error but isn't rolled back: the setting stays off although the
    // callback returned false.
    QTest::newRow("off, failed: the message, the value kept")
        << false << false << QStringList{QStringLiteral("Failed to edit startup settings")};
    QTest::newRow("on again, applied") << true << true << QStringList{};
}

void TestSettingsPage::autostart() {
    QFETCH(bool, on);
    QFETCH(bool, works);
    QFETCH(QStringList, errors);
    SettingsRig rig;
    // Starts from the opposite value, so the final comparison can't pass unless the task really
    // changed the setting.
    test::runTask(rig.data.settings->setAutostart(!on));
    rig.autostartWorks = works;
    test::runTask(rig.model->setAutostartTask(on));
    // Stored first, then applied with the same value.
    QCOMPARE(rig.effects(), QStringList{QStringLiteral("autostart:%1:stored %1").arg(on)});
    QCOMPARE(rig.data.settings->state().autostart, on);
    QCOMPARE(rig.screens->errors, errors);
}

// The text depends on whether a colour is stored, not just on how it looks: the first two rows
// show the same indicator but read "Dynamic" and "Default".
void TestSettingsPage::accent_data() {
    QTest::addColumn<std::optional<quint32>>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("indicator");
    QTest::newRow("none: Dynamic, the default colour")
        << std::optional<quint32>() << QStringLiteral("Dynamic") << quint32(0xFFB63CCB);
    QTest::newRow("the default, even when picked: Default")
        << std::optional<quint32>(0xFFB63CCB) << QStringLiteral("Default") << quint32(0xFFB63CCB);
    QTest::newRow("another: Custom")
        << std::optional<quint32>(0xFF2196F3) << QStringLiteral("Custom") << quint32(0xFF2196F3);
}

void TestSettingsPage::accent() {
    QFETCH(std::optional<quint32>, stored);
    QFETCH(QString, text);
    QFETCH(quint32, indicator);
    SettingsRig rig;
    test::runTask(rig.data.settings->setPrimaryColor(stored));
    QCOMPARE(rig.model->accentText(), text);
    // rgba() packs the colour as alpha, red, green, blue, the layout of the rows: 0xFF2196F3 is
    // opaque with red 21, green 96 and blue F3 in hexadecimal.
    QCOMPARE(rig.model->accentColor().rgba(), indicator);
}

void TestSettingsPage::clearUnpinned_data() {
    QTest::addColumn<bool>("anyUnpinned");
    QTest::addColumn<std::optional<bool>>("answer");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QStringList>("effects");
    // The screens fake records a question as its title and text joined by a bar.
    const QStringList question{
        QStringLiteral("Clear Recent?|All unpinned albums will be removed from Recent.")};
    QTest::newRow("yes: cleared") << true << std::optional<bool>(true) << question
                                  << QStringList{QStringLiteral("clearRecent")};
    QTest::newRow("no: kept") << true << std::optional<bool>(false) << question << QStringList{};
    QTest::newRow("dismissed: kept") << true << std::optional<bool>() << question << QStringList{};
    // A yes is prepared but must never be asked for: with nothing unpinned, the task ends before
    // the question.
    QTest::newRow("nothing unpinned: inert")
        << false << std::optional<bool>(true) << QStringList{} << QStringList{};
}

void TestSettingsPage::clearUnpinned() {
    QFETCH(bool, anyUnpinned);
    QFETCH(std::optional<bool>, answer);
    QFETCH(QStringList, dialogs);
    QFETCH(QStringList, effects);
    SettingsRig rig;
    rig.model->setHasUnpinnedAlbums(anyUnpinned);
    rig.screens->questionAnswer = answer;
    QCOMPARE(rig.model->canClearUnpinned(), anyUnpinned);
    test::runTask(rig.model->clearUnpinnedAlbumsTask());
    QCOMPARE(rig.screens->dialogs, dialogs);
    QCOMPARE(rig.effects(), effects);
}

QTEST_GUILESS_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
