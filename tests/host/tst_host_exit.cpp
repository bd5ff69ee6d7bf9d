#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "host/host_main.h"

using namespace vf;

class TestHostExit : public QObject {
    Q_OBJECT
  private slots:
    void argumentsAfterProgramNameInOrder();
    void libraryPathBesideProgram();
    void startFailures_data();
    void startFailures();
};

void TestHostExit::argumentsAfterProgramNameInOrder() {
    char prog[] = "lumenhost";
    char a1[] = "/startup";
    char a2[] = "-v";
    char a3[] = "caf\xc3\xa9";
    char* argv[] = {prog, a1, a2, a3, nullptr};
    QCOMPARE(
        host::collectUtf8Arguments(4, argv),
        (QStringList{QStringLiteral("/startup"), QStringLiteral("-v"), QStringLiteral("café")}));
    QCOMPARE(host::collectUtf8Arguments(1, argv), QStringList{});
}

void TestHostExit::libraryPathBesideProgram() {
    QCOMPARE(host::applicationLibraryPath(QStringLiteral("/opt/vf")),
             QStringLiteral("/opt/vf/data/libapp.so"));
}

void TestHostExit::startFailures_data() {
    QTest::addColumn<QString>("library");  // what to put at data/libapp.so; empty: nothing
    QTest::newRow("no library") << QString();
    QTest::newRow("not a library") << QStringLiteral("text");
    QTest::newRow("library without the entry point") << QStringLiteral("libuuid");
}

void TestHostExit::startFailures() {
    QFETCH(QString, library);
    QTemporaryDir dir;
    const QString bin = qEnvironmentVariable("VF_BIN_DIR");
    QVERIFY2(!bin.isEmpty(), "VF_BIN_DIR is set by CTest");
    const QString host = dir.filePath(QStringLiteral("lumenhost"));
    QVERIFY(QFile::copy(bin + QStringLiteral("/lumenhost"), host));
    QDir(dir.path()).mkdir(QStringLiteral("data"));
    const QString lib = dir.filePath(QStringLiteral("data/libapp.so"));
    if (library == QStringLiteral("text")) {
        QFile f(lib);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an ELF file\n");
    } else if (library == QStringLiteral("libuuid")) {
        QVERIFY(QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/libuuid.so.1"), lib));
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.path());
    p.setProcessEnvironment(env);
    p.start(host, {});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestHostExit)
#include "tst_host_exit.moc"
