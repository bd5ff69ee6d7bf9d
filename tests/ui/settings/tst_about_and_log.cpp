/*
 * Checks the view models behind the about page and the network log page. The about tests call
 * plain functions or build an AboutViewModel on the spot. The log tests go through a LogRig, which
 * joins a NetworkLogViewModel to real settings and a real log, while system facts, clipboard and
 * dialogs are scripted through the rig's own fields. A test sets those fields, drives the model,
 * then reads back what reached the clipboard, the screens and the store. Tests that need a rig
 * build their own, so no rig state passes from one run to the next.
 */
#include <QSignalSpy>
#include <QTest>

#include "app/base/network_log.h"
#include "app/i18n/locale_settings.h"
#include "app/ui/settings/about_view_model.h"
#include "app/ui/settings/network_log_view_model.h"
#include "tests/support/paired_store.h"
#include "tests/support/scripted_screens.h"

using namespace vf;

namespace {

// Starts from local wall-clock time because the log prefix is expected in local time: at(14, 5, 9)
// has to print as [14:05:09] in whatever zone the tests run. Qt counts milliseconds here and
// fromMicros takes microseconds, hence the factor 1000.
DateTime at(int h, int m, int s) {
    const QDateTime local(QDate(2026, 3, 4), QTime(h, m, s));
    return DateTime::fromMicros(local.toMSecsSinceEpoch() * 1000, false);
}

// The network log page over real settings and a real network log, with
// scripted facts, clipboard and screens.
struct LogRig {
    // Members are built from top to bottom and destroyed in reverse. The container therefore
    // exists before the screens that take it, and the model, declared last, goes before the fields
    // its callbacks read. Those callbacks hold the rig's address, so a rig must stay where it was
    // constructed.
    AppContainer container;
    test::PairedStore data;
    std::shared_ptr<test::ScriptedScreens> screens =
        std::make_shared<test::ScriptedScreens>(container);
    // The log's clock reads this field whenever it is asked. No test changes it, so entries
    // appended through a rig share the time 14:05:09.
    DateTime now = at(14, 5, 9);
    std::shared_ptr<NetworkLogNotifier> log =
        std::make_shared<NetworkLogNotifier>([this] { return now; });
    QStringList ips;
    QStringList arguments;
    // Unset means there is no desktop to ask, which is a different input from a desktop that
    // reports an empty list. copyInfo_data covers both.
    std::optional<QList<DisplayDescription>> displays;
    bool infoFails = false;
    QStringList clipboard;
    // Counts calls of the clearing callback apart from what the store holds, so a test can tell a
    // clear that never ran from one that found nothing.
    int storeClears = 0;
    std::unique_ptr<NetworkLogViewModel> model;

    LogRig() {
        // The markup is there to reveal escaping or stripping: the rows and the copied text are
        // expected to carry the name unchanged.
        test::runTask(data.settings->setDeviceName(QStringLiteral("<b>Me</b>")));
        test::runTask(data.settings->setPort(41287));
        NetworkLogViewModel::Parts parts;
        parts.settings = data.settings;
        parts.log = log;
        parts.screens = screens;
        parts.localIps = [this] { return ips; };
        parts.programPath = [] { return QStringLiteral("/opt/vistafold/lumenhost"); };
        parts.arguments = [this] { return arguments; };
        parts.osText = [] { return QStringLiteral("Linux\nDebian GNU/Linux 12\nen_US"); };
        parts.systemInfo = [this]() -> QCoro::Task<QString> {
            if (infoFails) {
                // Thrown inside a coroutine, so the exception is kept in the task and surfaces
                // where the result is awaited, not where the callback is called.
                throw std::runtime_error("no record");
            }
            co_return QStringLiteral("{name: debian}");
        };
        parts.displays = [this]() -> QCoro::Task<std::optional<QList<DisplayDescription>>> {
            co_return displays;
        };
        parts.mediaText = [] {
            return std::optional<QString>(QStringLiteral("{size: Size(800, 600)}"));
        };
        parts.copyToClipboard = [this](QString text) { clipboard << text; };
        parts.clearSettingsStore = [this]() -> QCoro::Task<> {
            // Counted before the await, so the number tells how often clearing was begun.
            ++storeClears;
            co_await data.persistence.clearAllSettings();
        };
        // The parts are moved into the model, so they have to be complete by now. Afterwards a
        // test steers the callbacks through the rig's fields.
        model = std::make_unique<NetworkLogViewModel>(std::move(parts));
        // The page counts as open from here on; copyLog and reset hide it again to check what a
        // closed page still does.
        model->setPageShown(true);
    }
};

}  // namespace

// Qt Test runs the private slots in the order declared and fills a test's table from the slot of
// the same name plus _data. Renaming one of a pair without the other leaves QFETCH without its
// columns.
class TestAboutAndLog : public QObject {
    Q_OBJECT
  private slots:
    void iconAsset_data();
    void iconAsset();
    void versionAndMaker();
    void formatLogLine();
    void copyLog_data();
    void copyLog();
    void logFollowsLive();
    void settingsSummary();
    void infoRows_data();
    void infoRows();
    void copyInfo_data();
    void copyInfo();
    void copyInfoFailureCopiesNothing();
    void reset_data();
    void reset();
};

// The rows agree with taking the smallest size that covers 256 times the ratio: 1.25 needs 320 and
// gets 512, 2 needs exactly 512, and 2.5 needs 640 and gets 1024.
void TestAboutAndLog::iconAsset_data() {
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("asset");
    QTest::newRow("1") << 1.0 << QStringLiteral("assets/img/app_icon-256.png");
    QTest::newRow("1.25") << 1.25 << QStringLiteral("assets/img/app_icon-512.png");
    QTest::newRow("1.5") << 1.5 << QStringLiteral("assets/img/app_icon-512.png");
    QTest::newRow("2") << 2.0 << QStringLiteral("assets/img/app_icon-512.png");
    QTest::newRow("2.5") << 2.5 << QStringLiteral("assets/img/app_icon-1024.png");
}

void TestAboutAndLog::iconAsset() {
    QFETCH(double, ratio);
    QFETCH(QString, asset);
    QCOMPARE(aboutIconAsset(ratio), asset);
    // Every asset the page may name is compiled in.
    AboutViewModel about(AboutViewModel::Parts{});
    const QUrl source = about.iconSource(ratio);
    // QFile finds compiled-in files by a path that starts with a colon and does not take a qrc
    // URL, so the colon is put before the URL's path.
    QVERIFY2(QFile::exists(QLatin1Char(':') + source.path()), qPrintable(source.toString()));
}

void TestAboutAndLog::versionAndMaker() {
    AboutViewModel about(AboutViewModel::Parts{QStringLiteral("1.0.2+7"), 2026, {}, {}});
    // The part from the plus sign on is dropped, so 1.0.2+7 is shown as 1.0.2.
    QCOMPARE(about.versionText(), QStringLiteral("1.0.2"));
    QCOMPARE(
        currentTranslations().format("version", {{QStringLiteral("name"), about.versionText()}}),
        QStringLiteral("Version: 1.0.2"));
    QCOMPARE(about.makerText(), QStringLiteral("© 2026 Tarnwell"));
    QCOMPARE(about.websiteHost(), QStringLiteral("example.org"));
}

void TestAboutAndLog::formatLogLine() {
    const LogEntry entry{at(14, 5, 9), QStringLiteral("Pairing with <i>Bob</i>")};
    // The namespace has to be spelled out: inside this method the bare name finds the test slot
    // formatLogLine first and hides the function.
    QCOMPARE(vf::formatLogLine(entry), QStringLiteral("[14:05:09] Pairing with <i>Bob</i>"));
    // Just after midnight shows that hours, minutes and seconds are padded to two digits. The
    // prefix ends in a blank even when the text is empty.
    QCOMPARE(logLinePrefix(LogEntry{at(0, 0, 1), QString()}), QStringLiteral("[00:00:01] "));
}

void TestAboutAndLog::copyLog_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("copied");
    QTest::newRow("two entries: one line break, none at the end")
        << QStringList{QStringLiteral("first"), QStringLiteral("second")}
        << QStringLiteral("[14:05:09] first\n[14:05:09] second");
    QTest::newRow("one entry") << QStringList{QStringLiteral("only")}
                               << QStringLiteral("[14:05:09] only");
}

void TestAboutAndLog::copyLog() {
    QFETCH(QStringList, texts);
    QFETCH(QString, copied);
    LogRig rig;
    for (const QString& t : texts) {
        rig.log->appendNetworkLog(t);
    }
    rig.model->copyNetworkLog();
    // The whole list is compared, so copying twice or line by line would fail as well.
    QCOMPARE(rig.clipboard, QStringList{copied});
    QCOMPARE(rig.screens->infos, QStringList{QStringLiteral("Copied to clipboard")});
    rig.model->setPageShown(false);
    rig.model->copyNetworkLog();  // a closed page still copies, without the bar
    QCOMPARE(rig.clipboard.size(), 2);
    QCOMPARE(rig.screens->infos.size(), 1);
}

void TestAboutAndLog::logFollowsLive() {
    LogRig rig;
    // Has to be connected before the append, or the signal would be missed.
    QSignalSpy changed(rig.model.get(), &NetworkLogViewModel::linesChanged);
    QVERIFY(rig.model->logEmpty());
    rig.log->appendNetworkLog(QStringLiteral("<i>Bob</i> found"));
    QVERIFY(changed.size() >= 1);
    QVERIFY(!rig.model->logEmpty());
    // Prefix and text are separate entries of the map. The prefix keeps its trailing blank, so
    // joining the two gives the line that formatLogLine returns.
    const QVariantMap line = rig.model->lines().constFirst().toMap();
    QCOMPARE(line.value(QStringLiteral("prefix")).toString(), QStringLiteral("[14:05:09] "));
    QCOMPARE(line.value(QStringLiteral("text")).toString(), QStringLiteral("<i>Bob</i> found"));
    rig.model->clearNetworkLog();
    QVERIFY(rig.model->logEmpty());
}

void TestAboutAndLog::settingsSummary() {
    SettingsState state;
    const QString summary = settingsSummaryText(state);
    QVERIFY2(summary.startsWith(QStringLiteral("{deviceName:")), qPrintable(summary));
    QVERIFY(summary.endsWith(QLatin1Char('}')));
    // A closing bracket just before the brace would mean that the end of the state's string form
    // was carried over into the summary.
    QVERIFY(!summary.endsWith(QStringLiteral(")}")));
    // Without its braces the summary must equal the state's string form less its first 14
    // characters and its last one. A change to the opening of that string form therefore needs a
    // new number here.
    QCOMPARE(summary.mid(1, summary.size() - 2), settingsStateToString(state).mid(14).chopped(1));
}

void TestAboutAndLog::infoRows_data() {
    QTest::addColumn<QStringList>("ips");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("ipValue");
    QTest::addColumn<QString>("commandLine");
    QTest::newRow("no address, no arguments")
        << QStringList{} << QStringList{} << QStringLiteral("-")
        << QStringLiteral("/opt/vistafold/lumenhost");
    QTest::newRow("two addresses in order, /startup")
        << QStringList{QStringLiteral("10.0.0.2"), QStringLiteral("192.168.1.5")}
        << QStringList{QStringLiteral("/startup")} << QStringLiteral("10.0.0.2\n192.168.1.5")
        << QStringLiteral("/opt/vistafold/lumenhost /startup");
}

void TestAboutAndLog::infoRows() {
    QFETCH(QStringList, ips);
    QFETCH(QStringList, arguments);
    QFETCH(QString, ipValue);
    QFETCH(QString, commandLine);
    LogRig rig;
    // Set after the model was built and shown, so the expected texts can appear only if the
    // callbacks are asked again later.
    rig.ips = ips;
    rig.arguments = arguments;
    QStringList labels, values;
    for (const QVariant& row : rig.model->infoRows()) {
        labels << row.toMap().value(QStringLiteral("label")).toString();
        values << row.toMap().value(QStringLiteral("value")).toString();
    }
    // The extra parentheses are needed because the preprocessor splits macro arguments at commas
    // inside braces; the same holds for other lists compared in these tests.
    QCOMPARE(labels, (QStringList{QStringLiteral("Device name"), QStringLiteral("IP"),
                                  QStringLiteral("Port"), QStringLiteral("OS"),
                                  QStringLiteral("Command line"), QStringLiteral("System info"),
                                  QStringLiteral("Displays"), QStringLiteral("Settings")}));
    QCOMPARE(values.at(0), QStringLiteral("<b>Me</b>"));
    QCOMPARE(values.at(1), ipValue);
    QCOMPARE(values.at(4), commandLine);
    // The system info comes from a coroutine, so its row may be filled later than the others. The
    // macro keeps asking for fresh rows while events are processed, until the value arrives or
    // time runs out.
    QTRY_COMPARE(rig.model->infoRows().at(5).toMap().value(QStringLiteral("value")).toString(),
                 QStringLiteral("{name: debian}"));
}

// An empty list and an unset one both fall back to the media text; a list with displays replaces
// it.
void TestAboutAndLog::copyInfo_data() {
    QTest::addColumn<std::optional<QList<DisplayDescription>>>("displays");
    QTest::addColumn<QString>("displaysText");
    QTest::newRow("no displays: the media text")
        << std::optional<QList<DisplayDescription>>(QList<DisplayDescription>{})
        << QStringLiteral("{size: Size(800, 600)}");
    QTest::newRow("not a desktop: the media text")
        << std::optional<QList<DisplayDescription>>() << QStringLiteral("{size: Size(800, 600)}");
    // The first display's visible height, 1050, differs from its full height, 1080, so swapping
    // the two sizes would be noticed. The factors 1 and 1.5 show that a whole number is printed
    // without decimals.
    QTest::newRow("two displays, one per line")
        << std::optional<QList<DisplayDescription>>(QList<DisplayDescription>{
               {0, QStringLiteral("HDMI-1"), {1920, 1080}, {0, 0}, {1920, 1050}, 1},
               {1, QStringLiteral("DP-2"), {2560, 1440}, {1920, 0}, {2560, 1440}, 1.5}})
        << QStringLiteral(
               "{id: 0, name: HDMI-1, size: Size(1920, 1080), visiblePosition: Offset(0, 0), "
               "visibleSize: Size(1920, 1050), scaleFactor: 1}\n"
               "{id: 1, name: DP-2, size: Size(2560, 1440), visiblePosition: Offset(1920, 0), "
               "visibleSize: Size(2560, 1440), scaleFactor: 1.5}");
}

void TestAboutAndLog::copyInfo() {
    QFETCH(std::optional<QList<DisplayDescription>>, displays);
    QFETCH(QString, displaysText);
    LogRig rig;
    rig.displays = displays;
    test::runTask(rig.model->copyNetworkInfoTask());
    // A section is its label, a line break and its value, with an empty line between sections and
    // no line break after the last. With no addresses set, IP reads as a dash. The settings part
    // is computed from the rig's live state, so it follows new fields by itself.
    const QString expected =
        QStringLiteral(
            "Device name\n<b>Me</b>\n\nIP\n-\n\nPort\n41287\n\nOS\nLinux\nDebian GNU/Linux 12\n"
            "en_US\n\nCommand line\n/opt/vistafold/lumenhost\n\nSystem info\n{name: debian}\n\n"
            "Displays\n") +
        displaysText + QStringLiteral("\n\nSettings\n") +
        settingsSummaryText(rig.data.settings->state());
    QCOMPARE(rig.clipboard, QStringList{expected});
    QCOMPARE(rig.screens->infos, QStringList{QStringLiteral("Copied to clipboard")});
}

void TestAboutAndLog::copyInfoFailureCopiesNothing() {
    LogRig rig;
    rig.infoFails = true;
    // The task has to deal with the exception itself: one that left it would come out of runTask
    // and fail the test. The copy is dropped whole instead of leaving out the one section.
    test::runTask(rig.model->copyNetworkInfoTask());
    QVERIFY(rig.clipboard.isEmpty());
    QVERIFY(rig.screens->infos.isEmpty());
}

void TestAboutAndLog::reset_data() {
    QTest::addColumn<std::optional<bool>>("answer");
    QTest::addColumn<bool>("closedMeanwhile");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("yes: the store emptied") << std::optional<bool>(true) << false << true;
    QTest::newRow("cancelled: untouched") << std::optional<bool>(false) << false << false;
    QTest::newRow("dismissed: untouched") << std::optional<bool>() << false << false;
    QTest::newRow("page closed before the answer: untouched")
        << std::optional<bool>(true) << true << false;
}

void TestAboutAndLog::reset() {
    QFETCH(std::optional<bool>, answer);
    QFETCH(bool, closedMeanwhile);
    QFETCH(bool, cleared);
    LogRig rig;
    rig.screens->questionAnswer = answer;
    // The page is hidden before the question is even asked, which stands for closing it while the
    // dialog is open. The dialog still appears and its yes is then disregarded.
    if (closedMeanwhile) {
        rig.model->setPageShown(false);
    }
    const QStringList keysBefore = rig.data.store->keys();
    // With an empty store, cleared and untouched would look the same and the comparison below
    // would prove nothing.
    QVERIFY(!keysBefore.isEmpty());
    test::runTask(rig.model->confirmResetSettingsTask());
    QCOMPARE(rig.screens->dialogs.size(), 1);
    // The scripted screens record a dialog as one string, in which the title is followed by a bar.
    QVERIFY(rig.screens->dialogs.first().startsWith(QStringLiteral("Reset settings?|")));
    QCOMPARE(rig.storeClears, cleared ? 1 : 0);
    QCOMPARE(rig.data.store->keys(), cleared ? QStringList{} : keysBefore);
    // No restart: the running application keeps what it holds.
    QCOMPARE(rig.data.settings->state().deviceName, QStringLiteral("<b>Me</b>"));
    QVERIFY(rig.screens->infos.isEmpty());
}

// Runs on a core application, which supplies the event loop that the waiting macros need but
// requires no display. The moc file is included after the class because a Q_OBJECT class declared
// in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestAboutAndLog)
#include "tst_about_and_log.moc"
