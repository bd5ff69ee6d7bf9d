// The XDG autostart entry: created only when missing and enabled, removed
// only when present and disabled, never rewritten, quoted by the
// desktop-entry rules.

#include <QtTest>

#include "app/desktop/autostart.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

}  // namespace

class TestAutostart : public QObject {
    Q_OBJECT
  private slots:
    void apply_data();
    void apply();
    void unwritableFolderAnswersFalse();
    void entryText();
    void execQuoting_data();
    void execQuoting();
    void folderFollowsXdgConfigHome();
    void programIsTheLauncherLeadingToIt_data();
    void programIsTheLauncherLeadingToIt();
};

void TestAutostart::apply_data() {
    QTest::addColumn<QString>("existing");  // the entry before; empty: none
    QTest::addColumn<QList<bool>>("calls");
    QTest::addColumn<QString>("after");  // empty: no entry

    const QString program = QStringLiteral("/opt/Vistafold/lumenhost");
    const QString ours = autostartEntryText(program);
    const QString elsewhere = autostartEntryText(QStringLiteral("/usr/local/bin/lumenhost"));
    QTest::newRow("enable twice writes once") << QString() << QList<bool>{true, true} << ours;
    QTest::newRow("disable without an entry") << QString() << QList<bool>{false} << QString();
    QTest::newRow("an entry pointing elsewhere is kept")
        << elsewhere << QList<bool>{true} << elsewhere;
    QTest::newRow("an entry is removed when disabled")
        << elsewhere << QList<bool>{false} << QString();
    QTest::newRow("on, off, on") << QString() << QList<bool>{true, false, true} << ours;
}

void TestAutostart::apply() {
    QFETCH(QString, existing);
    QFETCH(QList<bool>, calls);
    QFETCH(QString, after);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("config/autostart"));
    const QString entry = folder + QStringLiteral("/Vistafold.desktop");
    if (!existing.isEmpty()) {
        writeText(entry, existing);
    }
    const QDateTime marked(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    for (bool enable : calls) {
        QVERIFY(applyAutoStart(enable, folder, QStringLiteral("/opt/Vistafold/lumenhost")));
        if (enable) {
            // A later enable must not touch the file: mark it.
            QFile file(entry);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(marked, QFileDevice::FileModificationTime));
        }
    }
    QCOMPARE(readAll(entry), after);
    QCOMPARE(QFileInfo::exists(entry), !after.isEmpty());
    if (calls == QList<bool>{true, true}) {
        QCOMPARE(QFileInfo(entry).lastModified().toUTC(), marked);
    }
}

void TestAutostart::unwritableFolderAnswersFalse() {
    QTemporaryDir dir;
    // A file where a folder must go: no one (not even root) can create it.
    const QString blocker = dir.filePath(QStringLiteral("config"));
    writeText(blocker, QStringLiteral("not a folder"));
    test::LogCapture log;
    QVERIFY(!applyAutoStart(true, blocker + QStringLiteral("/autostart"),
                            QStringLiteral("/opt/lumenhost")));
    QVERIFY(log.contains(QStringLiteral("Failed to save auto start in registry")));
    QVERIFY(log.contains(QStringLiteral("AutoStartHelper")));
    // Disabling where nothing can exist is already the wanted state.
    QVERIFY(applyAutoStart(false, blocker + QStringLiteral("/autostart"),
                           QStringLiteral("/opt/lumenhost")));
}

void TestAutostart::entryText() {
    QCOMPARE(autostartEntryText(QStringLiteral("/opt/Vistafold/lumenhost")),
             QStringLiteral("[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Vistafold\n"
                            "Exec=\"/opt/Vistafold/lumenhost\" /startup\n"
                            "X-GNOME-Autostart-enabled=true\n"));
}

void TestAutostart::execQuoting_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << QStringLiteral("/usr/bin/lumenhost")
                           << QStringLiteral("\"/usr/bin/lumenhost\"");
    QTest::newRow("space") << QStringLiteral("/home/a b/lumenhost")
                           << QStringLiteral("\"/home/a b/lumenhost\"");
    QTest::newRow("quote, backtick, dollar") << QStringLiteral("/x/\"q\"/`b`/$HOME")
                                             << QStringLiteral("\"/x/\\\"q\\\"/\\`b\\`/\\$HOME\"");
    QTest::newRow("backslash: four in the file")
        << QStringLiteral("/x\\y") << QStringLiteral("\"/x\\\\\\\\y\"");
    QTest::newRow("percent is doubled")
        << QStringLiteral("/x/100%/lumenhost") << QStringLiteral("\"/x/100%%/lumenhost\"");
    QTest::newRow("new line cannot end the key")
        << QStringLiteral("/x\nName=Other") << QStringLiteral("\"/x\\nName=Other\"");
}

void TestAutostart::execQuoting() {
    QFETCH(QString, path);
    QFETCH(QString, quoted);
    QCOMPARE(quotedExecArgument(path), quoted);
}

void TestAutostart::folderFollowsXdgConfigHome() {
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/srv/conf");
    QCOMPARE(autostartFolder(), QStringLiteral("/srv/conf/autostart"));
    qputenv("XDG_CONFIG_HOME", "relative/conf");
    QCOMPARE(autostartFolder(), QDir::homePath() + QStringLiteral("/.config/autostart"));
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(autostartFolder(), QDir::homePath() + QStringLiteral("/.config/autostart"));
    if (!old.isNull()) {
        qputenv("XDG_CONFIG_HOME", old);
    }
}

void TestAutostart::programIsTheLauncherLeadingToIt_data() {
    // Paths below a temporary folder holding lib/vistafold/lumenhost and
    // other/lumenhost; the launcher is made as described, empty: none found.
    QTest::addColumn<QString>("launcherLink");  // the link's target, relative to bin/
    QTest::addColumn<bool>("launcherIsFile");   // a copy instead of a link
    QTest::addColumn<bool>("startsLauncher");

    QTest::newRow("installed: the launcher links to the program")
        << QStringLiteral("../lib/vistafold/lumenhost") << false << true;
    QTest::newRow("the launcher on the PATH belongs to another copy")
        << QStringLiteral("../other/lumenhost") << false << false;
    QTest::newRow("a launcher left dangling by a removed package")
        << QStringLiteral("../gone/lumenhost") << false << false;
    QTest::newRow("a program of the same name that is not this one") << QString() << true << false;
    QTest::newRow("no launcher on the PATH") << QString() << false << false;
}

void TestAutostart::programIsTheLauncherLeadingToIt() {
    QFETCH(QString, launcherLink);
    QFETCH(bool, launcherIsFile);
    QFETCH(bool, startsLauncher);

    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("lib/vistafold/lumenhost"));
    writeText(program, QStringLiteral("program"));
    writeText(dir.filePath(QStringLiteral("other/lumenhost")), QStringLiteral("another copy"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
    const QString launcher = dir.filePath(QStringLiteral("bin/vistafold"));
    if (!launcherLink.isEmpty()) {
        QVERIFY(QFile::link(launcherLink, launcher));
    } else if (launcherIsFile) {
        QVERIFY(QFile::copy(program, launcher));
    }
    const QString found =
        QFileInfo::exists(launcher) || QFileInfo(launcher).isSymLink() ? launcher : QString();

    const QString started = autostartProgram(program, found);
    QCOMPARE(started, startsLauncher ? launcher : program);
    // The entry written names what the session starts.
    QVERIFY(autostartEntryText(started).contains(QStringLiteral("Exec=\"") + started +
                                                 QStringLiteral("\" /startup\n")));
}

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
