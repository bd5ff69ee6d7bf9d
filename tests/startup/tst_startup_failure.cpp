// A start that fails before its interface tells why, in the log and in a
// message window: here a data folder that cannot be made (a HOME where the
// folder would have to go below a file, or a read-only one).

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/startup/startup.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

struct Shown {
    QString title;
    QString text;
    QString reason;
};

}  // namespace

class TestStartupFailure : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QCoreApplication::setApplicationName(QStringLiteral("Vistafold"));
        QCoreApplication::setOrganizationName(QStringLiteral("Tarnwell"));
    }
    void folderThatCannotBeMadeIsShown();
};

void TestStartupFailure::folderThatCannotBeMadeIsShown() {
    test::TemporaryHome home;
    // The data folder would have to go below a file.
    QFile blocker(home.path() + QStringLiteral("/data"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName()));

    QList<Shown> shown;
    setStartupFailureWindow(
        [&shown](const QString& title, const QString& text, const QString& reason) {
            shown << Shown{title, text, reason};
        });
    // Start-up logs to standard output from here on (the real program's
    // log line is checked in tst_netns_starts).
    appMain({});
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("Vistafold"));
    QCOMPARE(shown[0].text, QStringLiteral("Vistafold could not start."));
    const QString folder = blocker.fileName() + QStringLiteral("/Tarnwell/Vistafold");
    QVERIFY2(shown[0].reason.contains(QStringLiteral("cannot create ") + folder),
             qPrintable(shown[0].reason));
}

QTEST_GUILESS_MAIN(TestStartupFailure)
#include "tst_startup_failure.moc"
