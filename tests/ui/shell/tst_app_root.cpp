#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

#include "app/ui/shell/app_root.h"
#include "app/ui/shell/app_shell.h"

using namespace vf;

// The root view as start-up loads it, from the compiled QML module, with a
// stand-in shell whose services only count their starts.
class TestAppRoot : public QObject {
    Q_OBJECT
  private slots:
    void buildsWithoutWarningsAndStartsServicesOnce();
    void needsTheShellOfItsEngine();
    void pageTransitionsFollowTheStartupChoice_data();
    void pageTransitionsFollowTheStartupChoice();
};

void TestAppRoot::buildsWithoutWarningsAndStartsServicesOnce() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QQmlEngine engine;
    engine.addImportPath(QString::fromLatin1(kQmlImportPath));
    QList<QQmlError> warnings;
    connect(&engine, &QQmlEngine::warnings, this,
            [&warnings](const QList<QQmlError>& list) { warnings += list; });
    int starts = 0;
    auto* shell = new AppShell(
        [&starts]() -> QCoro::Task<> {
            ++starts;
            co_return;
        },
        nullptr, &engine);

    QQmlComponent component(&engine, QUrl(QString::fromLatin1(kAppRootUrl)));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QVERIFY(qobject_cast<QQuickItem*>(root.get()));

    // The home page stand-in reported itself complete: the services start
    // once, and the shell says so.
    QTRY_VERIFY(shell->servicesStarted());
    QCOMPARE(starts, 1);
    shell->homePageReady();
    QTest::qWait(20);
    QCOMPARE(starts, 1);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.value(0).toString()));
}

void TestAppRoot::needsTheShellOfItsEngine() {
    // A shell of another engine is not this engine's shell.
    QQmlEngine other;
    new AppShell([]() -> QCoro::Task<> { co_return; }, nullptr, &other);
    QQmlEngine engine;
    engine.addImportPath(QString::fromLatin1(kQmlImportPath));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("\"AppShell\".*null")));
    // The root view reports itself to the shell first; without one it stops there.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("attachRoot")));
    QQmlComponent component(&engine, QUrl(QString::fromLatin1(kAppRootUrl)));
    std::unique_ptr<QObject> root(component.create());
    QCOMPARE(AppShell::create(&engine, &engine), nullptr);
    QVERIFY(AppShell::create(&other, &other));
}

void TestAppRoot::pageTransitionsFollowTheStartupChoice_data() {
    QTest::addColumn<bool>("horizontalSlide");
    QTest::newRow("horizontal slide") << true;
    QTest::newRow("the style's own") << false;
}

void TestAppRoot::pageTransitionsFollowTheStartupChoice() {
    QFETCH(bool, horizontalSlide);
    QQmlEngine engine;
    engine.addImportPath(QString::fromLatin1(kQmlImportPath));
    auto* shell = new AppShell([]() -> QCoro::Task<> { co_return; }, nullptr, &engine);
    shell->setHorizontalPageSlide(horizontalSlide);
    QQmlComponent component(&engine, QUrl(QString::fromLatin1(kAppRootUrl)));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto* navigator = root->findChild<QObject*>(QStringLiteral("navigator"));
    QVERIFY(navigator);
    // Going forward, replacing and going back each take the slide, or none
    // of them does.
    const QList<std::pair<const char*, QString>> transitions{
        {"pushEnter", QStringLiteral("slideEnter")},
        {"pushExit", QStringLiteral("slideExit")},
        {"replaceEnter", QStringLiteral("slideEnter")},
        {"replaceExit", QStringLiteral("slideExit")},
        {"popEnter", QStringLiteral("slideBackEnter")},
        {"popExit", QStringLiteral("slideBackExit")}};
    for (const auto& [property, slide] : transitions) {
        auto* transition = navigator->property(property).value<QObject*>();
        const QString name = transition ? transition->objectName() : QString();
        QVERIFY2((name == slide) == horizontalSlide, property);
    }
}

QTEST_MAIN(TestAppRoot)
#include "tst_app_root.moc"
