#include <QSignalSpy>
#include <QTest>

#include "app/settings/key_value_store.h"
#include "app/settings/persistence_service.h"
#include "app/settings/settings_notifier.h"
#include "tests/support/memory_store.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

StoreValue toStoreValue(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
            return v.toLongLong();
        case QMetaType::Double:
            return v.toDouble();
        default:
            return v.toString();
    }
}

// The text of one field in the record's text form.
QString fieldText(const SettingsState& s, const QString& field) {
    const QString text = settingsStateToString(s);
    const QString marker = field + QStringLiteral(": ");
    qsizetype start = text.indexOf(QStringLiteral("(") + marker);
    if (start < 0) {
        start = text.indexOf(QStringLiteral(", ") + marker);
    }
    if (start < 0) {
        return QStringLiteral("<no field>");
    }
    start = text.indexOf(marker, start) + marker.size();
    qsizetype end = text.indexOf(QStringLiteral(", "), start);
    if (end < 0) {
        end = text.size() - 1;
    }
    return text.mid(start, end - start);
}

struct LocaleCalls {
    QStringList calls;
    LocaleHooks hooks() {
        return LocaleHooks{[this](QString tag) -> QCoro::Task<> {
                               calls << QStringLiteral("raw:") + tag;
                               co_return;
                           },
                           [this]() -> QCoro::Task<> {
                               calls << QStringLiteral("device");
                               co_return;
                           },
                           [this](AppLocale l) -> QCoro::Task<> {
                               calls << QStringLiteral("switch:") + appLocaleTag(l);
                               co_return;
                           }};
    }
};

struct Fixture {
    test::MemoryStore* store = new test::MemoryStore;
    LocaleCalls locale;
    PersistenceService persistence{std::unique_ptr<KeyValueStore>(store), locale.hooks()};
};

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT
  private slots:
    void readRules_data();
    void readRules();
    void textForm();
    void settersNormaliseAndSkipEqualValues();
    void stateVisibleBeforeWriteFinishes();
    void concurrentSettersWriteOnlyTheirKeys();
    void localeSetterSwitchesLanguageFirst();
    void failedWriteReachesCallerAndKeepsState();
    void clearThenSetSameValueIsStored();
    void wrongTypeReadsAsMissing();
};

void TestSettings::readRules_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");  // invalid: key missing
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    auto row = [](const char* name, const QString& key, QVariant stored, const char* field,
                  const char* expected) {
        QTest::newRow(name) << key << stored << QString::fromLatin1(field)
                            << QString::fromUtf8(expected);
    };
    row("port 0", keys::port, qint64(0), "port", "41287");
    row("port 70000", keys::port, qint64(70000), "port", "41287");
    row("port 65535", keys::port, qint64(65535), "port", "65535");
    row("port missing", keys::port, QVariant(), "port", "41287");
    row("multicast port 0", keys::multicastPort, qint64(0), "multicastPort", "null");
    row("multicast port 5353", keys::multicastPort, qint64(5353), "multicastPort", "5353");
    row("recent entries 3", keys::recentMaxEntries, qint64(3), "recentMaxEntries", "5");
    row("recent entries 250", keys::recentMaxEntries, qint64(250), "recentMaxEntries", "100");
    row("recent entries missing", keys::recentMaxEntries, QVariant(), "recentMaxEntries", "20");
    row("interval 1", keys::slideshowInterval, qint64(1), "slideshowInterval", "3");
    row("interval 90", keys::slideshowInterval, qint64(90), "slideshowInterval", "60");
    row("theme Dark", keys::themeMode, QStringLiteral("Dark"), "themeMode", "ThemeMode.system");
    row("theme dark", keys::themeMode, QStringLiteral("dark"), "themeMode", "ThemeMode.dark");
    row("transition unknown", keys::slideshowTransitionType, QStringLiteral("spin"),
        "slideshowTransitionType", "SlideshowTransitionType.slide");
    row("transition wipe", keys::slideshowTransitionType, QStringLiteral("wipe"),
        "slideshowTransitionType", "SlideshowTransitionType.wipe");
    row("locale zh-Hant", keys::locale, QStringLiteral("zh-Hant"), "locale", "AppLocale.zhHant");
    row("locale other case", keys::locale, QStringLiteral("zh-hant"), "locale", "null");
    row("locale with region", keys::locale, QStringLiteral("de-DE"), "locale", "null");
    row("colour", keys::primaryColor, qint64(4290133195), "primaryColor", "Color(0xffb63ccb)");
    row("colour missing", keys::primaryColor, QVariant(), "primaryColor", "null");
    row("hidden types missing", keys::hideDeviceTypes, QVariant(), "hideDeviceTypes", "64");
    row("hidden types as stored", keys::hideDeviceTypes, qint64(-1), "hideDeviceTypes", "-1");
    row("alias empty", keys::alias, QString(), "deviceName", "");
    row("alias missing", keys::alias, QVariant(), "deviceName", "My Device");
    row("group unchecked", keys::multicastGroup, QStringLiteral("nonsense"), "multicastGroup",
        "nonsense");
    row("zoom unchecked", keys::recentZoom, qint64(7), "recentZoom", "7");
    row("close to tray off", keys::closeToTray, false, "closeToTray", "false");
    row("shuffle missing", keys::slideshowShuffle, QVariant(), "slideshowShuffle", "false");
}

void TestSettings::readRules() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    Fixture f;
    if (stored.isValid()) {
        f.store->put(key, toStoreValue(stored));
    }
    QCOMPARE(fieldText(f.persistence.readSettingsState(), field), expected);
}

void TestSettings::textForm() {
    const QString text = settingsStateToString(SettingsState{});
    QVERIFY(text.startsWith(QStringLiteral("SettingsState(deviceName: My Device, port: 41287, ")));
    QVERIFY(text.endsWith(QStringLiteral(", recentMaxEntries: 20)")));
    QCOMPARE(text.count(QStringLiteral(": ")), 25);
}

void TestSettings::settersNormaliseAndSkipEqualValues() {
    Fixture f;
    SettingsNotifier n(f.persistence);
    QSignalSpy spy(&n, &SettingsNotifier::changed);

    test::runTask(n.setPort(0));
    QCOMPARE(n.state().port, 41287);
    // The record already held 41287: nothing changed, nothing written.
    QCOMPARE(f.store->writes.size(), 0);
    QCOMPARE(spy.count(), 0);

    test::runTask(n.setPort(5000));
    test::runTask(n.setPort(5000));
    QCOMPARE(f.store->writtenKeys(), QStringList{keys::port});

    f.store->writes.clear();
    test::runTask(n.setMulticastPort(5353));
    test::runTask(n.setMulticastPort(70000));
    QCOMPARE(n.state().multicastPort, std::nullopt);
    QCOMPARE(f.store->writes.size(), 2);
    QVERIFY(!f.store->writes[1].value.has_value());  // removal
    QVERIFY(!f.store->contains(keys::multicastPort));

    test::runTask(n.setHideDeviceTypes({DeviceType::Android, DeviceType::ThisDevice}));
    QCOMPARE(std::get<qint64>(*f.store->value(keys::hideDeviceTypes)), 65);
    test::runTask(n.setHideDeviceTypes({}));
    QCOMPARE(std::get<qint64>(*f.store->value(keys::hideDeviceTypes)), 0);

    test::runTask(n.setRecentMaxEntries(1));
    QCOMPARE(n.state().recentMaxEntries, 5);
    QCOMPARE(std::get<qint64>(*f.store->value(keys::recentMaxEntries)), 5);
    test::runTask(n.setSlideshowInterval(120));
    QCOMPARE(n.state().slideshowInterval, 60);
    QCOMPARE(std::get<qint64>(*f.store->value(keys::slideshowInterval)), 60);

    test::runTask(n.setScanIpRange(QStringLiteral("10.0.0.1-10.0.0.9")));
    test::runTask(n.setScanIpRange(std::nullopt));
    QVERIFY(!f.store->contains(keys::scanIpRange));
    QCOMPARE(f.persistence.readScanIpRange(), std::nullopt);

    test::runTask(n.setPrimaryColor(0xFF112233u));
    QCOMPARE(std::get<qint64>(*f.store->value(keys::primaryColor)), qint64(0xFF112233u));
    QCOMPARE(f.persistence.readPrimaryColor(), std::optional<quint32>(0xFF112233u));

    test::runTask(n.setThemeMode(ThemeMode::dark));
    QCOMPARE(std::get<QString>(*f.store->value(keys::themeMode)), QStringLiteral("dark"));
    test::runTask(n.setSlideshowTransitionType(SlideshowTransitionType::zoom));
    QCOMPARE(std::get<QString>(*f.store->value(keys::slideshowTransitionType)),
             QStringLiteral("zoom"));
}

void TestSettings::stateVisibleBeforeWriteFinishes() {
    Fixture f;
    SettingsNotifier n(f.persistence);
    f.store->holdWrites = true;
    bool finished = false;
    // A named lambda: its captures must outlive the suspended coroutine.
    auto setName = [&]() -> QCoro::Task<> {
        const QString name = QStringLiteral("Kitchen");
        co_await n.setDeviceName(name);
        finished = true;
    };
    auto task = setName();
    QCOMPARE(n.state().deviceName, QStringLiteral("Kitchen"));
    QVERIFY(!finished);
    f.store->release();
    QTRY_VERIFY(finished);
}

void TestSettings::concurrentSettersWriteOnlyTheirKeys() {
    Fixture f;
    SettingsNotifier n(f.persistence);
    f.store->holdWrites = true;
    int done = 0;
    auto count = [&](QCoro::Task<> t) -> QCoro::Task<> {
        co_await t;
        ++done;
    };
    auto t1 = count(n.setPort(5001));
    auto t2 = count(n.setMulticastGroup(QStringLiteral("224.0.0.200")));
    auto t3 = count(n.setMulticastPort(5002));
    auto t4 = count(n.setMulticastScan(false));
    auto t5 = count(n.setMdnsScan(false));
    auto t6 = count(n.setFullNetScan(false));
    auto t7 = count(n.setScanIpRange(QStringLiteral("10.1.1.1")));
    QCOMPARE(
        f.store->writtenKeys(),
        (QStringList{keys::port, keys::multicastGroup, keys::multicastPort, keys::multicastScan,
                     keys::mdnsScan, keys::fullNetScan, keys::scanIpRange}));
    const SettingsState s = n.state();
    QCOMPARE(s.port, 5001);
    QCOMPARE(s.multicastPort, std::optional<int>(5002));
    QVERIFY(!s.multicastScan && !s.mdnsScan && !s.fullNetScan);
    f.store->release();
    QTRY_COMPARE(done, 7);
}

void TestSettings::localeSetterSwitchesLanguageFirst() {
    Fixture f;
    SettingsNotifier n(f.persistence);
    test::runTask(n.setLocale(AppLocale::zhHans));
    QCOMPARE(f.locale.calls, QStringList{QStringLiteral("switch:zh-Hans")});
    QCOMPARE(std::get<QString>(*f.store->value(keys::locale)), QStringLiteral("zh-Hans"));
    test::runTask(n.setLocale(std::nullopt));
    QCOMPARE(f.locale.calls.last(), QStringLiteral("device"));
    QVERIFY(!f.store->contains(keys::locale));
    QCOMPARE(n.state().locale, std::nullopt);
}

void TestSettings::failedWriteReachesCallerAndKeepsState() {
    Fixture f;
    SettingsNotifier n(f.persistence);
    f.store->failWrites = true;
    QVERIFY_THROWS_EXCEPTION(StoreError, test::runTask(n.setAutostart(false)));
    QCOMPARE(n.state().autostart, false);
}

void TestSettings::clearThenSetSameValueIsStored() {
    test::TemporaryHome home;
    const QString path = home.path() + QStringLiteral("/settings.json");
    {
        PersistenceService p(JsonFileStore::open(path));
        SettingsNotifier n(p);
        test::runTask(n.setPort(5000));
        test::runTask(n.clearAllSettings());
        QCOMPARE(n.state().port, kDefaultPort);
        test::runTask(n.setPort(5000));
    }
    PersistenceService reopened(JsonFileStore::open(path));
    QCOMPARE(reopened.readPort(), 5000);
}

void TestSettings::wrongTypeReadsAsMissing() {
    test::LogCapture log(LogLevel::info);
    Fixture f;
    f.store->put(keys::port, QStringLiteral("41000"));
    f.store->put(keys::multicastScan, qint64(0));
    const SettingsState s = f.persistence.readSettingsState();
    QCOMPARE(s.port, kDefaultPort);
    QCOMPARE(s.multicastScan, true);
    QVERIFY(log.contains(QStringLiteral("[WARNING] [Init] Setting port does not hold an integer")));
    QVERIFY(f.store->contains(keys::port));  // kept, not repaired
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
