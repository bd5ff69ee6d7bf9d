#include <QSignalSpy>
#include <QTest>

#include "app/net/peers/favorite_devices_notifier.h"
#include "app/settings/persistence_service.h"
#include "tests/support/locale_hooks.h"
#include "tests/support/memory_store.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

FavoriteDevice device(const QString& name, int port = 41287) {
    FavoriteDevice d;
    d.id = name + QStringLiteral("-id");
    d.fingerprint = name.toLower() + QStringLiteral("-fp");
    d.ip = QStringLiteral("10.0.0.1");
    d.port = port;
    d.alias = name;
    d.deviceType = DeviceType::Linux;
    return d;
}

QString entry(const FavoriteDevice& d) {
    return QString::fromUtf8(jsonBytes(d.toJson()));
}

struct Fixture {
    test::MemoryStore* store = new test::MemoryStore;
    PersistenceService persistence{std::unique_ptr<KeyValueStore>(store), test::noLocale()};

    void storeDevices(const QStringList& entries) { store->put(keys::devices, entries); }
    QStringList names(const QList<FavoriteDevice>& list) const {
        QStringList n;
        for (const auto& d : list) {
            n << d.alias;
        }
        return n;
    }
    QStringList storedNames() const {
        QStringList n;
        for (const auto& d : loadFavoriteDevices(persistence)) {
            n << d.alias;
        }
        return n;
    }
};

}  // namespace

class TestPairedDevices : public QObject {
    Q_OBJECT
  private slots:
    void loadsInStoredOrderWithDefaults();
    void unreadableEntriesAreSkipped();
    void storedFormIsLowerCaseWithValidPort();
    void addReplacesInPlaceOrAppends();
    void updateAddress();
    void removeWritesEvenWithoutMatch();
    void reorder_data();
    void reorder();
    void failedWriteKeepsState();
    void overlappingActionsKeepEachOthersChanges();
};

void TestPairedDevices::loadsInStoredOrderWithDefaults() {
    Fixture f;
    f.storeDevices(
        {entry(device(QStringLiteral("B"))),
         QStringLiteral(
             R"({"id":"a1","fingerprint":"fa","ip":"10.0.0.2","port":41287,"alias":"A","deviceType":"mac"})")});
    FavoriteDevicesNotifier n(f.persistence);
    QCOMPARE(f.names(n.state()), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    const FavoriteDevice& a = n.state().at(1);
    QCOMPARE(a.allowStartShow, true);
    QCOMPARE(a.allowControlShow, true);
    QCOMPARE(a.hideDevice, false);
    QVERIFY(!a.pairId);  // added, not yet paired on both sides
    QCOMPARE(a.id, QStringLiteral("a1"));
    // A missing key means no paired devices.
    Fixture empty;
    QVERIFY(FavoriteDevicesNotifier(empty.persistence).state().isEmpty());
}

void TestPairedDevices::unreadableEntriesAreSkipped() {
    test::LogCapture log;
    Fixture f;
    f.storeDevices({QStringLiteral("not json"), QStringLiteral(R"({"id":"x"})"),
                    entry(device(QStringLiteral("Ok")))});
    FavoriteDevicesNotifier n(f.persistence);
    QCOMPARE(f.names(n.state()), QStringList{QStringLiteral("Ok")});
    QVERIFY(log.contains(QStringLiteral("Skipped an unreadable paired device")));
    // A value of another type under the key starts with no paired devices.
    Fixture wrong;
    wrong.store->put(keys::devices, QStringLiteral("oops"));
    QVERIFY(FavoriteDevicesNotifier(wrong.persistence).state().isEmpty());
}

void TestPairedDevices::storedFormIsLowerCaseWithValidPort() {
    Fixture f;
    FavoriteDevice upper = device(QStringLiteral("Up"), 70000);
    upper.fingerprint = QStringLiteral("ABCDEF");
    f.storeDevices({entry(upper)});
    FavoriteDevicesNotifier n(f.persistence);
    QCOMPARE(n.state().at(0).fingerprint, QStringLiteral("abcdef"));
    QCOMPARE(n.state().at(0).port, 41287);

    FavoriteDevice added = device(QStringLiteral("New"), 0);
    added.fingerprint = QStringLiteral("FF00");
    test::runTask(n.addFavoriteDevice(added));
    QCOMPARE(n.state().at(1).fingerprint, QStringLiteral("ff00"));
    QCOMPARE(n.state().at(1).port, 41287);
    // Adding again in another case replaces the same record.
    added.alias = QStringLiteral("Renamed");
    test::runTask(n.addFavoriteDevice(added));
    QCOMPARE(f.names(n.state()), (QStringList{QStringLiteral("Up"), QStringLiteral("Renamed")}));
    QVERIFY(n.findByFingerprint(QStringLiteral("ff00")));
    QVERIFY(!n.findByFingerprint(QStringLiteral("FF00")));  // actions compare exactly
}

void TestPairedDevices::addReplacesInPlaceOrAppends() {
    Fixture f;
    FavoriteDevicesNotifier n(f.persistence);
    QSignalSpy changed(&n, &FavoriteDevicesNotifier::changed);
    test::runTask(n.addFavoriteDevice(device(QStringLiteral("A"))));
    test::runTask(n.addFavoriteDevice(device(QStringLiteral("B"))));
    test::runTask(n.addFavoriteDevice(device(QStringLiteral("C"))));
    FavoriteDevice b = device(QStringLiteral("B"));
    b.editedAlias = QStringLiteral("Bee");
    b.allowControlShow = false;
    const QList<FavoriteDevice> result = test::runTask(n.addFavoriteDevice(b));
    QCOMPARE(result, n.state());
    QCOMPARE(n.state().size(), 3);
    QCOMPARE(n.state().at(1).displayName(), QStringLiteral("Bee"));
    QCOMPARE(changed.count(), 4);
    // The action completes after the list was written.
    QCOMPARE(loadFavoriteDevices(f.persistence), n.state());
}

void TestPairedDevices::updateAddress() {
    Fixture f;
    FavoriteDevice a = device(QStringLiteral("A"));
    a.editedAlias = QStringLiteral("Mine");
    f.storeDevices({entry(a)});
    FavoriteDevicesNotifier n(f.persistence);
    const QString fp = a.fingerprint;

    // All three equal: nothing changes, nothing is written.
    test::runTask(
        n.updateFavoriteAddress(fp, QStringLiteral("A"), QStringLiteral("10.0.0.1"), 41287));
    QVERIFY(f.store->writes.isEmpty());
    // Unknown fingerprint: nothing either.
    test::runTask(n.updateFavoriteAddress(QStringLiteral("zz"), QStringLiteral("Z"),
                                          QStringLiteral("1.1.1.1"), 1));
    QVERIFY(f.store->writes.isEmpty());

    // Only the port: written, with the edited name kept.
    test::runTask(
        n.updateFavoriteAddress(fp, QStringLiteral("A"), QStringLiteral("10.0.0.1"), 8443));
    QCOMPARE(f.store->writes.size(), 1);
    QCOMPARE(n.state().at(0).port, 8443);
    QCOMPARE(n.state().at(0).editedAlias, std::optional<QString>(QStringLiteral("Mine")));

    // A port outside 1..65535 does not replace the known one.
    test::runTask(n.updateFavoriteAddress(fp, QStringLiteral("A2"), QStringLiteral("10.0.0.9"), 0));
    QCOMPARE(n.state().at(0).port, 8443);
    QCOMPARE(n.state().at(0).ip, QStringLiteral("10.0.0.9"));
    QCOMPARE(n.state().at(0).alias, QStringLiteral("A2"));
}

void TestPairedDevices::removeWritesEvenWithoutMatch() {
    Fixture f;
    f.storeDevices({entry(device(QStringLiteral("A"))), entry(device(QStringLiteral("B")))});
    FavoriteDevicesNotifier n(f.persistence);
    test::runTask(n.removeFavoriteDevice(QStringLiteral("nobody")));
    QCOMPARE(f.store->writtenKeys(), QStringList{keys::devices});
    QCOMPARE(n.state().size(), 2);
    test::runTask(n.removeFavoriteDevice(device(QStringLiteral("A")).fingerprint));
    QCOMPARE(f.names(n.state()), QStringList{QStringLiteral("B")});
    QCOMPARE(f.storedNames(), QStringList{QStringLiteral("B")});
}

void TestPairedDevices::reorder_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0 to 2") << 0 << 2 << QStringLiteral("B C A D");
    QTest::newRow("3 to 1") << 3 << 1 << QStringLiteral("A D B C");
    QTest::newRow("same place") << 2 << 2 << QStringLiteral("A B C D");
    QTest::newRow("outside") << 0 << 4 << QStringLiteral("error");
}

void TestPairedDevices::reorder() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, expected);
    Fixture f;
    f.storeDevices({entry(device(QStringLiteral("A"))), entry(device(QStringLiteral("B"))),
                    entry(device(QStringLiteral("C"))), entry(device(QStringLiteral("D")))});
    FavoriteDevicesNotifier n(f.persistence);
    try {
        test::runTask(n.reorderFavoriteDevices(from, to));
    } catch (const std::out_of_range&) {
        QCOMPARE(QStringLiteral("error"), expected);
        QCOMPARE(f.names(n.state()).join(QLatin1Char(' ')), QStringLiteral("A B C D"));
        return;
    }
    QCOMPARE(f.names(n.state()).join(QLatin1Char(' ')), expected);
    // After a restart the list comes back in this order, with the same ids.
    FavoriteDevicesNotifier again(f.persistence);
    QCOMPARE(again.state(), n.state());
}

void TestPairedDevices::failedWriteKeepsState() {
    Fixture f;
    FavoriteDevicesNotifier n(f.persistence);
    test::runTask(n.addFavoriteDevice(device(QStringLiteral("A"))));
    f.store->failWrites = true;
    QSignalSpy changed(&n, &FavoriteDevicesNotifier::changed);
    QVERIFY_THROWS_EXCEPTION(StoreError,
                             test::runTask(n.addFavoriteDevice(device(QStringLiteral("B")))));
    QCOMPARE(f.names(n.state()), QStringList{QStringLiteral("A")});
    QCOMPARE(changed.count(), 0);
}

void TestPairedDevices::overlappingActionsKeepEachOthersChanges() {
    Fixture f;
    FavoriteDevicesNotifier n(f.persistence);
    f.store->holdWrites = true;
    // Both start before the first write has completed.
    auto first = n.addFavoriteDevice(device(QStringLiteral("A")));
    auto second = n.addFavoriteDevice(device(QStringLiteral("B")));
    QTest::qWait(10);
    QVERIFY(n.state().isEmpty());  // published only after the write
    f.store->release();
    QTest::qWait(10);
    f.store->release();
    test::runTask(std::move(second));
    QCOMPARE(f.names(n.state()), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(f.storedNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

QTEST_GUILESS_MAIN(TestPairedDevices)
#include "tst_paired_devices.moc"
