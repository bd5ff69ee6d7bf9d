#include <QTest>

#include "app/identity/security_identity.h"
#include "app/startup/screen_wiring.h"
#include "app/ui/home/home_view_model.h"
#include "tests/support/instance_harness.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// The words of the warning a screen logs when it finds no model or services
// of start-up.
const QString kMissingModel = QStringLiteral("was installed for the QML engine");

}  // namespace

// The screens as start-up wires them: every view model the root view and
// its pages reach, and the services every page's own model finds, are ones
// that start-up installed for the engine, so that no screen shows an inert
// model. No server runs, so nothing is scanned.
class TestScreenWiring : public QObject {
    Q_OBJECT
  private slots:
    void everyScreenReachesAnInstalledModel();
};

void TestScreenWiring::everyScreenReachesAnInstalledModel() {
    test::LogCapture log(LogLevel::warning);
    test::Instance instance(createSecurityIdentity());
    // The QML warning guard of the fixture fails the test on a QML warning.
    test::ShellFixture fixture;
    AppContainer& container = instance.container;
    auto screens = std::make_shared<QmlAppScreens>(fixture.shell);
    container.override(appScreensProvider, std::shared_ptr<AppScreens>(screens));
    installScreenModels(container, &fixture.engine, fixture.shell);
    QVERIFY(fixture.load());
    QTest::qWait(50);

    // Every destination of the home page, each made on its first visit.
    auto* home = fixture.engine.findChild<HomeViewModel*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(home);
    for (int tab = kHomeTabCount - 1; tab >= 0; --tab) {
        home->selectHomeTab(tab);
        QTest::qWait(50);
    }
    // The pages the user opens from them.
    for (const char* page : {"settings/NetworkLogPage.qml", "settings/LicensesPage.qml"}) {
        QMetaObject::invokeMethod(fixture.root.get(), "pushPage",
                                  Q_ARG(QVariant, QUrl(QStringLiteral("qrc:/qt/qml/Vistafold/ui/") +
                                                       QString::fromLatin1(page))),
                                  Q_ARG(QVariant, QVariantMap()));
        QTest::qWait(50);
    }
    // The pages the application opens.
    FavoriteDevice pending;
    pending.alias = QStringLiteral("Den");
    pending.ip = QStringLiteral("127.0.0.1");
    screens->openPairRequestPage(pending);
    QTest::qWait(50);
    screens->openRemoteControlScreen();
    QTest::qWait(50);
    screens->openSlideshowScreen(true);
    QTest::qWait(50);
    screens->openSlideshowScreen(false);
    QTest::qWait(50);

    QStringList missing;
    for (const QString& line : log.lines()) {
        if (line.contains(kMissingModel) || line.contains(QStringLiteral("Could not open"))) {
            missing << line;
        }
    }
    // The warning names the model or services that no start-up wiring
    // installed.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestScreenWiring)
#include "tst_screen_wiring.moc"
