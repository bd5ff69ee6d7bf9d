#include <QRegularExpression>
#include <QTest>

#include "app/base/logging.h"
#include "tests/support/test_helpers.h"

using namespace vf;

class TestLogging : public QObject {
    Q_OBJECT
  private slots:
    void lineFormat_data();
    void lineFormat();
    void levelsThroughRealLogger_data();
    void levelsThroughRealLogger();
    void errorAndStackOnOwnLines();
    void nothingPrintedWithoutListener();
    void rootLevelFromArguments_data();
    void rootLevelFromArguments();
    void qtMessagesUseTheSameFormat();
};

void TestLogging::lineFormat_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QString>("expectedTail");

    // 2024-05-01 09:05:03 UTC plus fractions; the line is printed in local
    // time, so the test compares everything after the time.
    const qint64 base = Q_INT64_C(1714554303) * 1'000'000;
    QTest::newRow("info, whole milliseconds")
        << int(LogLevel::info) << base + 123'000 << QStringLiteral(".123    [INFO] [Server] hello");
    QTest::newRow("fine, with microseconds") << int(LogLevel::fine) << base + 123'456
                                             << QStringLiteral(".123456    [FINE] [Server] hello");
    QTest::newRow("warning, no padding")
        << int(LogLevel::warning) << base << QStringLiteral(".000 [WARNING] [Server] hello");
}

void TestLogging::lineFormat() {
    QFETCH(int, level);
    QFETCH(qint64, micros);
    QFETCH(QString, expectedTail);
    LogRecord record{static_cast<LogLevel>(level),
                     QStringLiteral("hello"),
                     QStringLiteral("Server"),
                     DateTime::fromMicros(micros, false),
                     {},
                     {}};
    const QStringList lines = logging::formatLogRecord(record);
    QCOMPARE(lines.size(), 1);
    static const QRegularExpression timeRe(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"));
    QVERIFY2(timeRe.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QCOMPARE(lines[0].mid(19), expectedTail);
}

void TestLogging::levelsThroughRealLogger_data() {
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<QStringList>("expectedLevels");
    QTest::newRow("default level")
        << false << QStringList{QStringLiteral("   [INFO]"), QStringLiteral("[WARNING]")};
    QTest::newRow("verbose") << true
                             << QStringList{QStringLiteral("   [FINE]"),
                                            QStringLiteral("   [INFO]"),
                                            QStringLiteral("[WARNING]")};
}

void TestLogging::levelsThroughRealLogger() {
    QFETCH(bool, verbose);
    QFETCH(QStringList, expectedLevels);
    test::LogCapture capture(logging::rootLevelForArguments(
        verbose ? QStringList{QStringLiteral("-v")} : QStringList{}));
    loggers::nearbyDevices().fine(QStringLiteral("probe"));
    loggers::nearbyDevices().info(QStringLiteral("seen"));
    loggers::nearbyDevices().warning(QStringLiteral("lost"));

    static const QRegularExpression lineRe(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}(\\d{3})? (.{9}) "
                       "\\[NearbyDevices\\] \\w+$"));
    QStringList levels;
    for (const QString& line : capture.lines()) {
        const QRegularExpressionMatch m = lineRe.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        levels << m.captured(2);
    }
    QCOMPARE(levels, expectedLevels);
}

void TestLogging::errorAndStackOnOwnLines() {
    test::LogCapture capture(LogLevel::info);
    loggers::server().warning(QStringLiteral("Could not start"), QStringLiteral("Address in use"),
                              QStringLiteral("#0 start\n#1 main"));
    QCOMPARE(capture.lines().size(), 3);
    QVERIFY(capture.lines()[0].endsWith(QStringLiteral(" [WARNING] [Server] Could not start")));
    QCOMPARE(capture.lines()[1], QStringLiteral("Address in use"));
    QCOMPARE(capture.lines()[2], QStringLiteral("#0 start\n#1 main"));

    capture.clear();
    loggers::server().warning(QStringLiteral("only an error"), QStringLiteral("boom"));
    QCOMPARE(capture.lines().size(), 2);
}

void TestLogging::nothingPrintedWithoutListener() {
    QStringList lines;
    logging::setLineSink([&](const QString& l) { lines << l; });
    logging::setListener({});
    loggers::init().warning(QStringLiteral("before start-up"));
    logging::setLineSink({});
    QVERIFY(lines.isEmpty());
}

void TestLogging::rootLevelFromArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("verbose");
    QTest::newRow("none") << QStringList{} << false;
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << true;
    QTest::newRow("--verbose") << QStringList{QStringLiteral("--verbose")} << true;
    QTest::newRow("among others") << QStringList{QStringLiteral("/startup"), QStringLiteral("-v")}
                                  << true;
    QTest::newRow("-verbose") << QStringList{QStringLiteral("-verbose")} << false;
    QTest::newRow("-V") << QStringList{QStringLiteral("-V")} << false;
    QTest::newRow("--Verbose") << QStringList{QStringLiteral("--Verbose")} << false;
    QTest::newRow("prefix") << QStringList{QStringLiteral("-vv")} << false;
}

void TestLogging::rootLevelFromArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, verbose);
    QCOMPARE(logging::rootLevelForArguments(arguments), verbose ? LogLevel::all : LogLevel::info);
}

void TestLogging::qtMessagesUseTheSameFormat() {
    test::LogCapture capture(LogLevel::info);
    logging::installQtMessageHandler();
    qWarning("from Qt");
    qInstallMessageHandler(nullptr);
    QCOMPARE(capture.lines().size(), 1);
    QVERIFY2(capture.lines()[0].endsWith(QStringLiteral(" [WARNING] [default] from Qt")),
             qPrintable(capture.lines()[0]));
}

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
