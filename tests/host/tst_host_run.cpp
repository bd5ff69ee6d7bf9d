#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app/ui/theme/color_schemes.h"
#include "tests/support/netns.h"
#include "tests/support/skip_missing.h"

using namespace vf;

// Starts the real program, inside a network namespace of the test's own,
// with a temporary HOME, and reads what it prints.
class TestHostRun : public QObject {
    Q_OBJECT
  private slots:
    void verboseStartPrintsWellFormedLines();
    void helpAndVersionEndBeforeStarting_data();
    void helpAndVersionEndBeforeStarting();
    void terminationDuringStartUpEndsNormally_data();
    void terminationDuringStartUpEndsNormally();
};

namespace {

// The environment of a start with `home` as HOME and the offscreen platform.
QProcessEnvironment startEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

}  // namespace

void TestHostRun::verboseStartPrintsWellFormedLines() {
    if (!test::NetNamespace::available()) {
        VF_SKIP_MISSING("needs root and the ip tool for a network namespace");
    }
    test::NetNamespace ns(QStringLiteral("hostrun"));
    QVERIFY(ns.ok());
    QTemporaryDir home;
    QFile::setPermissions(home.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess p;
    p.setProcessEnvironment(startEnvironment(home.path()));
    p.start(QStringLiteral("ip"),
            ns.wrap({qEnvironmentVariable("VF_BIN_DIR") + QStringLiteral("/lumenhost"),
                     QStringLiteral("-v")}));
    QByteArray out;
    connect(&p, &QProcess::readyReadStandardOutput, this,
            [&] { out += p.readAllStandardOutput(); });
    QVERIFY(p.waitForStarted());
    // Runs until the services have started (first start: the identity is made).
    QTRY_VERIFY_WITH_TIMEOUT(
        out.contains("Starting application services") || p.state() != QProcess::Running, 20000);
    QVERIFY2(p.state() == QProcess::Running, out.constData());
    p.terminate();
    QVERIFY(p.waitForFinished(10000));
    out += p.readAllStandardOutput();
    const QByteArray& rest = out;

    static const QRegularExpression lineRe(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}(\\d{3})? (   "
                       "\\[FINE\\]|   \\[INFO\\]|\\[WARNING\\]) "
                       "\\[[\\w.]+\\] .*$"));
    // A warning's error and stack trace follow it on lines of their own (no
    // DNS-SD daemon runs in the namespace, so advertising warns).
    bool inWarning = false;
    for (const QByteArray& line : rest.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        // The platform colour reading prints its outcome as plain lines.
        if (line == kNoCorePaletteLine || line == kNoAccentColorLine) {
            continue;
        }
        const QRegularExpressionMatch header = lineRe.match(QString::fromUtf8(line));
        if (header.hasMatch()) {
            inWarning = line.contains("[WARNING]");
            continue;
        }
        QVERIFY2(inWarning, line.constData());
    }
    QVERIFY(QFile::exists(home.path() +
                          QStringLiteral("/.local/share/Tarnwell/Vistafold/settings.json")));
}

void TestHostRun::helpAndVersionEndBeforeStarting_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("help") << QStringList{QStringLiteral("-v"), QStringLiteral("--help")}
                          << QStringLiteral("Usage: lumenhost [ARGUMENT]...");
    QTest::newRow("version") << QStringList{QStringLiteral("--version")}
                             << QStringLiteral("Vistafold 1.0.2+7");
}

// Printed without a display, a support folder or a log line: the program
// ends before the application starts.
void TestHostRun::helpAndVersionEndBeforeStarting() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);
    if (!test::NetNamespace::available()) {
        VF_SKIP_MISSING("needs root and the ip tool for a network namespace");
    }
    test::NetNamespace ns(QStringLiteral("hosthelp"));
    QVERIFY(ns.ok());
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("ip"),
            ns.wrap(QStringList{qEnvironmentVariable("VF_BIN_DIR") + QStringLiteral("/lumenhost")} +
                    arguments));
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(out.section(QLatin1Char('\n'), 0, 0), firstLine);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
    QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/.local/share/Tarnwell")));
}

void TestHostRun::terminationDuringStartUpEndsNormally_data() {
    QTest::addColumn<QByteArray>("step");   // SIGTERM once this line is printed
    QTest::addColumn<bool>("secondStart");  // the settings and identity exist
    for (const bool second : {false, true}) {
        const char* start = second ? "second start: " : "first start: ";
        for (const char* step : {"Open files allowed", "Root view loaded", "Home page shown",
                                 "Starting application services", "Application services started"}) {
            QTest::addRow("%s%s", start, step) << QByteArray(step) << second;
        }
    }
}

// A termination signal at any step of start-up, while the start-up still
// waits for the host, the network or the server, ends the program with 0,
// never with a crash.
void TestHostRun::terminationDuringStartUpEndsNormally() {
    QFETCH(QByteArray, step);
    QFETCH(bool, secondStart);
    if (!test::NetNamespace::available()) {
        VF_SKIP_MISSING("needs root and the ip tool for a network namespace");
    }
    test::NetNamespace ns(QStringLiteral("hostterm"));
    QVERIFY(ns.ok());
    QTemporaryDir home;
    QFile::setPermissions(home.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QStringList command = ns.wrap(
        {qEnvironmentVariable("VF_BIN_DIR") + QStringLiteral("/lumenhost"), QStringLiteral("-v")});
    for (int run = secondStart ? 0 : 1; run < 2; ++run) {
        const bool last = run == 1;
        QProcess p;
        p.setProcessEnvironment(startEnvironment(home.path()));
        p.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray out;
        connect(&p, &QProcess::readyReadStandardOutput, this, [&] {
            out += p.readAllStandardOutput();
            // At once, while the step's continuation may still be pending.
            if (last && out.contains(step)) {
                p.terminate();
            }
        });
        p.start(QStringLiteral("ip"), command);
        QVERIFY(p.waitForStarted());
        if (!last) {
            // A full first start, so the second one finds everything made.
            QTRY_VERIFY_WITH_TIMEOUT(
                out.contains("Application services started") || p.state() != QProcess::Running,
                30000);
            p.terminate();
        }
        QVERIFY2(p.waitForFinished(30000), out.constData());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, out.constData());
        QVERIFY2(p.exitCode() == 0, out.constData());
        if (last) {
            QVERIFY2(out.contains(step), out.constData());
        }
    }
}

QTEST_GUILESS_MAIN(TestHostRun)
#include "tst_host_run.moc"
