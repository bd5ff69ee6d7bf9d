#include <QTest>

#include "app/base/app_container.h"
#include "app/base/device_info.h"
#include "app/settings/persistence_service.h"
#include "app/ui/theme/color_schemes.h"

using namespace vf;

namespace {
struct Counter {
    int value = 0;
};
int g_created = 0;
const Provider<Counter> counterProvider{"counterProvider", [](AppContainer&) {
                                            ++g_created;
                                            return std::make_shared<Counter>();
                                        }};

std::vector<QString> g_destroyed;
struct Tracked {
    Tracked(QString n, Tracked* d) : name(std::move(n)), dependency(std::move(d)) {}
    ~Tracked() { g_destroyed.push_back(name); }
    QString name;
    Tracked* dependency;  // a plain reference, as notifiers hold each other
};
const Provider<Tracked> baseProvider{
    "base",
    [](AppContainer&) { return std::make_shared<Tracked>(QStringLiteral("base"), nullptr); }};
const Provider<Tracked> dependentProvider{
    "dependent", [](AppContainer& c) {
        return std::make_shared<Tracked>(QStringLiteral("dependent"), &c.read(baseProvider));
    }};
}  // namespace

class TestAppContainer : public QObject {
    Q_OBJECT
  private slots:
    void createsOnceOnFirstRead();
    void overrideReplacesFactory();
    void notInitialized_data();
    void notInitialized();
    void commandLineDefaultsToEmpty();
    void deviceInfoFollowsRawModel();
    void destroysNewestFirst();
};

void TestAppContainer::createsOnceOnFirstRead() {
    g_created = 0;
    AppContainer c;
    QCOMPARE(g_created, 0);
    c.read(counterProvider).value = 5;
    QCOMPARE(c.read(counterProvider).value, 5);
    QCOMPARE(g_created, 1);
    AppContainer other;
    QCOMPARE(other.read(counterProvider).value, 0);
    QCOMPARE(g_created, 2);
}

void TestAppContainer::overrideReplacesFactory() {
    g_created = 0;
    AppContainer c;
    c.override(counterProvider, std::make_shared<Counter>(Counter{42}));
    QCOMPARE(c.read(counterProvider).value, 42);
    QCOMPARE(g_created, 0);
}

void TestAppContainer::notInitialized_data() {
    QTest::addColumn<QString>("expected");
    QTest::newRow("persistence") << QStringLiteral("persistenceProvider not initialized");
    QTest::newRow("raw info") << QStringLiteral("deviceRawInfoProvider not initialized");
    QTest::newRow("colours") << QStringLiteral("dynamicColorSchemesProvider not initialized");
}

void TestAppContainer::notInitialized() {
    QFETCH(QString, expected);
    AppContainer c;
    try {
        if (expected.startsWith(QStringLiteral("persistence"))) {
            c.read(persistenceProvider);
        } else if (expected.startsWith(QStringLiteral("deviceRaw"))) {
            c.read(deviceInfoProvider);  // reads the raw provider
        } else {
            c.read(dynamicColorSchemesProvider);
        }
        QFAIL("no exception");
    } catch (const ProviderNotInitialized& e) {
        QCOMPARE(QString::fromUtf8(e.what()), expected);
    }
}

void TestAppContainer::commandLineDefaultsToEmpty() {
    AppContainer c;
    QVERIFY(c.read(commandLineArgsProvider).isEmpty());
    AppContainer d;
    d.override(commandLineArgsProvider,
               std::make_shared<QStringList>(QStringList{QStringLiteral("-v")}));
    QCOMPARE(d.read(commandLineArgsProvider), QStringList{QStringLiteral("-v")});
}

void TestAppContainer::deviceInfoFollowsRawModel() {
    AppContainer c;
    c.override(deviceRawInfoProvider, std::make_shared<DeviceInfo>(
                                          DeviceInfo{DeviceType::Unknown, QStringLiteral("Box")}));
    const DeviceInfo& info = c.read(deviceInfoProvider);
    QCOMPARE(info.deviceType, DeviceType::Linux);
    QCOMPARE(info.deviceModel, QStringLiteral("Box"));
}

void TestAppContainer::destroysNewestFirst() {
    g_destroyed.clear();
    {
        AppContainer c;
        c.read(dependentProvider);
    }
    QCOMPARE(g_destroyed.size(), size_t(2));
    QCOMPARE(g_destroyed[0], QStringLiteral("dependent"));
    QCOMPARE(g_destroyed[1], QStringLiteral("base"));
}

QTEST_GUILESS_MAIN(TestAppContainer)
#include "tst_app_container.moc"
