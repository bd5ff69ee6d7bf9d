// The guard every QML test holds: each kind of warning a QML file can print
// at run time fails the running test (seen here as an expected failure),
// and a clean view passes.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <memory>

#include "tests/support/qml_warning_guard.h"

using vf::test::QmlWarningGuard;

// Two levels are tested: small views run through a real engine with a guard in place, and the
// guard's message classifier is called directly with bare text.
class TestQmlWarningGuard : public QObject {
    Q_OBJECT
  private slots:
    void warningFailsTheTest_data();
    void warningFailsTheTest();
    void cleanViewPasses();
    void engineMessagesAreRecognised_data();
    void engineMessagesAreRecognised();
};

void TestQmlWarningGuard::warningFailsTheTest_data() {
    QTest::addColumn<QByteArray>("qml");
    QTest::addColumn<QString>("printed");
    // The width reads itself, so each evaluation changes its own input.
    QTest::newRow("binding loop") << QByteArray(R"(import QtQuick
Item { id: a; width: a.width + 1 })")
                                  << QStringLiteral("Binding loop detected");
    QTest::newRow("TypeError") << QByteArray(R"(import QtQuick
Item { property var none: null; width: none.size })")
                               << QStringLiteral("TypeError");
    QTest::newRow("undefined name") << QByteArray(R"(import QtQuick
Item { width: nowhere.width })") << QStringLiteral("ReferenceError");
    // The expression yields the string "manyundefined", which is no int. The property keeps its
    // default, so the width binding adds no second warning.
    QTest::newRow("value that cannot be assigned") << QByteArray(R"(import QtQuick
Item { property int count: "many" + undefined; width: count })")
                                                   << QStringLiteral("Unable to assign");
    QTest::newRow("console.warn") << QByteArray(R"(import QtQuick
Item { Component.onCompleted: console.warn("something is off") })")
                                  << QStringLiteral("something is off");
}

// The guard is made before the engine and so destroyed after it, which also covers messages
// printed while the engine shuts down.
void TestQmlWarningGuard::warningFailsTheTest() {
    QFETCH(QByteArray, qml);
    QFETCH(QString, printed);
    QmlWarningGuard guard;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
    // Excuses exactly one failure, the one the guard raises during create(). If nothing were
    // printed, the next check would pass unexpectedly, and that counts as a failure. Continue lets
    // the checks below still run.
    QEXPECT_FAIL("", "a QML warning fails the test", Continue);
    std::unique_ptr<QObject> view(component.create());
    QVERIFY2(view, qPrintable(component.errorString()));
    // A second warning would not be covered by the single expected failure above.
    QCOMPARE(guard.warnings().size(), 1);
    QVERIFY2(guard.warnings().first().contains(printed), qPrintable(guard.warnings().first()));
}

// A binding that reads another property is no loop, and console.log is below warning level, so
// neither may trip the guard. The height is 10 × 2 = 20.
void TestQmlWarningGuard::cleanViewPasses() {
    QmlWarningGuard guard;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QByteArray(R"(import QtQuick
Item { id: a; width: 10; height: a.width * 2; Component.onCompleted: console.log("fine") })"),
                      QUrl(QStringLiteral("qrc:/test/View.qml")));
    std::unique_ptr<QObject> view(component.create());
    QVERIFY(view);
    QCOMPARE(view->property("height").toInt(), 20);
    QVERIFY(guard.warnings().isEmpty());
}

// What the engine prints without a QML context: its messages name the file
// (and mostly the line) first, whatever their category.
void TestQmlWarningGuard::engineMessagesAreRecognised_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("qml");
    QTest::newRow("file, line and column")
        << QStringLiteral(
               "qrc:/qt/qml/Vistafold/ui/home/HomePage.qml:35:9: QML Image: Cannot open: x")
        << true;
    QTest::newRow("file and line")
        << QStringLiteral("file:///tmp/View.qml:3: Unable to assign") << true;
    // No line number follows the file name here, so a check that insisted on one would miss this
    // message.
    QTest::newRow("file alone")
        << QStringLiteral(
               "qrc:/qt/qml/Vistafold/ui/remote/RemoteThumbnail.qml: Cannot instantiate "
               "bound component outside its creation context")
        << true;
    QTest::newRow("not the engine's")
        << QStringLiteral("QNetworkReply: the host is unreachable") << false;
    // This text contains an address with a colon and digits, much like a file and line, but not at
    // its start.
    QTest::newRow("an address in the text")
        << QStringLiteral("Request to https://127.0.0.1:4000/info failed") << false;
}

void TestQmlWarningGuard::engineMessagesAreRecognised() {
    QFETCH(QString, message);
    QFETCH(bool, qml);
    // An empty context names no file or category, which leaves the message text as the only thing
    // to judge by.
    const QMessageLogContext context;
    QCOMPARE(QmlWarningGuard::isQmlWarning(QtWarningMsg, context, message), qml);
}

QTEST_MAIN(TestQmlWarningGuard)
#include "tst_qml_warning_guard.moc"
