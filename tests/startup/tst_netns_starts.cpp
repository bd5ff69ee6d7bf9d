// Starts of the real program, each in a network namespace of the test's
// own (needs root): one that cannot make its data folder says why and ends.

#include <QTemporaryDir>
#include <QTest>

#include "app/identity/security_identity.h"
#include "tests/support/app_instance.h"

using namespace vf;
using namespace vf::test;

namespace {

constexpr int kStartMs = 30000;

}  // namespace

class TestNetnsStarts : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void folderThatCannotBeMadeIsToldAndEnds();

  private:
    StoredSecurityContext identity_;
};

void TestNetnsStarts::initTestCase() {
    QVERIFY2(NetNamespace::available(), "needs root and the ip tool for network namespaces");
    QVERIFY2(QFile::exists(AppInstance::programPath()), "lumenhost is not built");
    identity_ = createSecurityIdentity();
}

void TestNetnsStarts::folderThatCannotBeMadeIsToldAndEnds() {
    NetNamespace ns(QStringLiteral("nofolder"));
    QVERIFY(ns.ok());
    QTemporaryDir home;
    // The data folder would have to go below a file: as a read-only HOME,
    // even for root.
    const QString blocker = home.filePath(QStringLiteral("data"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    InstanceSettings settings{QStringLiteral("Nowhere"), false, false, std::nullopt};
    settings.home = home.path();
    settings.environment = {{QStringLiteral("XDG_DATA_HOME"), blocker}};
    AppInstance app(ns, settings, identity_);
    QVERIFY(app.start());
    QCOMPARE(app.waitForExit(kStartMs), 1);
    const QString output = app.output();
    QVERIFY2(output.contains(QStringLiteral("[WARNING] [Init] Start-up failed")) &&
                 output.contains(QStringLiteral("cannot create ") + blocker +
                                 QStringLiteral("/Tarnwell/Vistafold")),
             qPrintable(output));
    // Offscreen there is no screen for the window; the log line is all.
    QVERIFY2(output.contains(QStringLiteral("No screen for the start-up failure window")),
             qPrintable(output));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestNetnsStarts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netns_starts.moc"
