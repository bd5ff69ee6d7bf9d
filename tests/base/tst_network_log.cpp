#include <QSignalSpy>
#include <QTest>

#include "app/base/network_log.h"
#include "tests/support/test_helpers.h"

using namespace vf;

class TestNetworkLog : public QObject {
    Q_OBJECT
  private slots:
    void keepsNewest300InOrder();
    void appendLogsOnNetworkAndPublishes();
    void emptyTextAndClear();
    void timeFormat();
};

void TestNetworkLog::keepsNewest300InOrder() {
    qint64 tick = 0;
    NetworkLogNotifier log([&] { return DateTime::fromMicros(++tick, false); });
    for (int i = 1; i <= 301; ++i) {
        log.appendNetworkLog(QString::number(i));
    }
    QCOMPARE(log.state().size(), 300);
    QCOMPARE(log.state().first().log, QStringLiteral("2"));
    QCOMPARE(log.state().last().log, QStringLiteral("301"));
    QCOMPARE(log.state().last().timestamp.microsSinceEpoch, 301);
    for (int i = 1; i < log.state().size(); ++i) {
        QVERIFY(log.state()[i - 1].timestamp.microsSinceEpoch <
                log.state()[i].timestamp.microsSinceEpoch);
    }
}

void TestNetworkLog::appendLogsOnNetworkAndPublishes() {
    test::LogCapture capture(LogLevel::info);
    NetworkLogNotifier log;
    QSignalSpy spy(&log, &NetworkLogNotifier::changed);
    log.appendNetworkLog(QStringLiteral("[TCP] Discovered Kitchen"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(capture.lines().size(), 1);
    QVERIFY(capture.lines()[0].endsWith(
        QStringLiteral("   [INFO] [Network] [TCP] Discovered Kitchen")));
}

void TestNetworkLog::emptyTextAndClear() {
    test::LogCapture capture(LogLevel::info);
    NetworkLogNotifier log;
    QSignalSpy spy(&log, &NetworkLogNotifier::changed);
    log.appendNetworkLog(QString());
    QCOMPARE(log.state().size(), 1);
    QCOMPARE(log.state()[0].log, QString());
    QVERIFY(capture.lines()[0].endsWith(QStringLiteral("[Network] ")));
    log.clearNetworkLog();
    QVERIFY(log.state().isEmpty());
    QCOMPARE(spy.count(), 2);
}

void TestNetworkLog::timeFormat() {
    // 09:05:03 local: build the value from local fields.
    QDateTime local(QDate(2024, 5, 1), QTime(9, 5, 3, 7), Qt::LocalTime);
    const DateTime t = DateTime::fromMicros(local.toMSecsSinceEpoch() * 1000, false);
    QCOMPARE(logTimeFormat(t), QStringLiteral("09:05:03"));
    QCOMPARE(t.toDisplayString(), QStringLiteral("2024-05-01 09:05:03.007"));
}

QTEST_GUILESS_MAIN(TestNetworkLog)
#include "tst_network_log.moc"
