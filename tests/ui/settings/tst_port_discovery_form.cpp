/*
 * Checks the dialog that edits port, multicast address and scan range, first as a pure function
 * from three texts to values, then as a form over real settings. The form tests fill in its
 * properties by name, save, and follow the result through three places: the published settings
 * state, the writes recorded by the store, and the saved signal that closes the dialog. The store
 * can hold writes back until released, or fail them, which lets a test look at the form in the
 * middle of a save.
 */
#include <QSignalSpy>
#include <QTest>

#include "app/ui/settings/port_discovery_form.h"
#include "tests/support/paired_store.h"
#include "tests/support/scripted_screens.h"

using namespace vf;

// Lets the optional travel through QVariant as a column type. The macro specialises a Qt template,
// so it has to stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(std::optional<PortDiscoveryValues>)

namespace {

// The rows pass {} for a multicast port or range that is absent, which is not the same as 0 or an
// empty text.
PortDiscoveryValues values(int port, const QString& group, std::optional<int> multicastPort,
                           std::optional<QString> range) {
    return PortDiscoveryValues{port, group, multicastPort, std::move(range)};
}

// The form over real settings in memory, seeded with a multicast port and a
// range that a save can remove.
struct FormRig {
    // The form is declared last and so is destroyed first, while the settings and screens it was
    // given still exist.
    AppContainer container;
    test::PairedStore data;
    std::shared_ptr<test::ScriptedScreens> screens =
        std::make_shared<test::ScriptedScreens>(container);
    std::unique_ptr<PortDiscoveryForm> form;

    FormRig() {
        test::runTask(data.settings->setPort(41287));
        test::runTask(data.settings->setMulticastPort(6000));
        test::runTask(data.settings->setScanIpRange(QStringLiteral("10.0.0.1-20")));
        // Forgets the writes made by the seeding above, so the list holds nothing but what the
        // form causes. Without this the tests that expect no write would fail.
        data.store->writes.clear();
        // Built after the seeding, because the form is expected to open with the stored values.
        form = std::make_unique<PortDiscoveryForm>(data.settings, screens);
    }
};

}  // namespace

class TestPortDiscoveryForm : public QObject {
    Q_OBJECT
  private slots:
    void readTexts_data();
    void readTexts();
    void opensWithTheStoredValues();
    void invalidRangeStoresNothingAndStaysOpen_data();
    void invalidRangeStoresNothingAndStaysOpen();
    void sevenSettersInOrder();
    void noChangeWritesNothingButStillCloses();
    void savingBlocksASecondSave();
    void failedWriteReturnsToEditing();
    void dismissedWhileSavingCompletesWithoutClosing();
};

// Bad input is treated differently by field. An unusable port falls back to 41287, and an unusable
// multicast port is left out, but an unusable range refuses the whole input, so the result is
// unset even though the other two fields are fine.
void TestPortDiscoveryForm::readTexts_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("multicast");
    QTest::addColumn<QString>("range");
    QTest::addColumn<std::optional<PortDiscoveryValues>>("expected");
    const QString group = QStringLiteral("224.0.0.192");
    // Qt Test checks the exact type of a value against its column, so plain values have to be
    // wrapped in the optional first.
    auto ok = [](PortDiscoveryValues v) { return std::optional<PortDiscoveryValues>(v); };
    QTest::newRow("empty port: default")
        << QString() << group << QString() << ok(values(41287, group, {}, {}));
    QTest::newRow("port 0: default")
        << QStringLiteral("0") << group << QString() << ok(values(41287, group, {}, {}));
    QTest::newRow("port 70000: default")
        << QStringLiteral("70000") << group << QString() << ok(values(41287, group, {}, {}));
    QTest::newRow("port with blanks")
        << QStringLiteral(" 5000 ") << group << QString() << ok(values(5000, group, {}, {}));
    QTest::newRow("the ends of the range")
        << QStringLiteral("65535") << group << QString() << ok(values(65535, group, {}, {}));
    QTest::newRow("group and port")
        << QStringLiteral("41287") << QStringLiteral("224.0.0.200:5000") << QString()
        << ok(values(41287, QStringLiteral("224.0.0.200"), 5000, {}));
    QTest::newRow("a multicast port out of range: none")
        << QStringLiteral("41287") << QStringLiteral("224.0.0.200:99999") << QString()
        << ok(values(41287, QStringLiteral("224.0.0.200"), {}, {}));
    QTest::newRow("the group alone: no multicast port")
        << QStringLiteral("41287") << QStringLiteral("224.0.0.200") << QString()
        << ok(values(41287, QStringLiteral("224.0.0.200"), {}, {}));
    QTest::newRow("parts after the second ignored")
        << QStringLiteral("41287") << QStringLiteral(" 224.0.0.200:5000:9 ") << QString()
        << ok(values(41287, QStringLiteral("224.0.0.200"), 5000, {}));
    // The group does not fall back to a default as the port does: an empty part before the colon
    // stays empty, and 5000 is still read.
    QTest::newRow("an empty group is kept as it is")
        << QStringLiteral("41287") << QStringLiteral(":5000") << QString()
        << ok(values(41287, QString(), 5000, {}));
    QTest::newRow("a range") << QStringLiteral("41287") << group
                             << QStringLiteral(" 192.168.0.1-99 ")
                             << ok(values(41287, group, {}, QStringLiteral("192.168.0.1-99")));
    // Blanks count as no range at all, which is valid, unlike the two refused rows below.
    QTest::newRow("blanks only: no range")
        << QStringLiteral("41287") << group << QStringLiteral("   ")
        << ok(values(41287, group, {}, {}));
    QTest::newRow("end before start: refused")
        << QStringLiteral("41287") << group << QStringLiteral("192.168.0.99-1")
        << std::optional<PortDiscoveryValues>();
    QTest::newRow("junk: refused") << QStringLiteral("41287") << group << QStringLiteral("many")
                                   << std::optional<PortDiscoveryValues>();
}

void TestPortDiscoveryForm::readTexts() {
    QFETCH(QString, port);
    QFETCH(QString, multicast);
    QFETCH(QString, range);
    QFETCH(std::optional<PortDiscoveryValues>, expected);
    const std::optional<PortDiscoveryValues> read = readPortDiscoveryTexts(port, multicast, range);
    // Compared first because a failed QCOMPARE leaves the method. Past this line both sides are
    // set or both unset, so reading the expected fields is fine whenever a result exists.
    QCOMPARE(read.has_value(), expected.has_value());
    if (read) {
        QCOMPARE(read->port, expected->port);
        QCOMPARE(read->multicastGroup, expected->multicastGroup);
        QCOMPARE(read->multicastPort, expected->multicastPort);
        QCOMPARE(read->scanIpRange, expected->scanIpRange);
    }
}

void TestPortDiscoveryForm::opensWithTheStoredValues() {
    FormRig rig;
    QCOMPARE(rig.form->property("portText").toString(), QStringLiteral("41287"));
    // Group and port are joined by a colon, the same form that readPortDiscoveryTexts takes apart.
    // The rig seeds just the port, 6000; the group is the settings' own default.
    QCOMPARE(rig.form->property("multicastText").toString(), QStringLiteral("224.0.0.192:6000"));
    QCOMPARE(rig.form->property("rangeText").toString(), QStringLiteral("10.0.0.1-20"));
    QCOMPARE(rig.form->property("multicastScan").toBool(), true);
}

void TestPortDiscoveryForm::invalidRangeStoresNothingAndStaysOpen_data() {
    QTest::addColumn<QString>("range");
    QTest::newRow("end before start") << QStringLiteral("192.168.0.99-1");
    QTest::newRow("not a range") << QStringLiteral("192.168.0");
}

void TestPortDiscoveryForm::invalidRangeStoresNothingAndStaysOpen() {
    QFETCH(QString, range);
    FormRig rig;
    QSignalSpy saved(rig.form.get(), &PortDiscoveryForm::saved);
    // The port is valid and changed, so a form that stored field by field before checking the
    // range would be caught by the last two comparisons. A misspelt property name would merely
    // create a dynamic property and leave the form as it was.
    rig.form->setProperty("portText", QStringLiteral("5000"));
    rig.form->setProperty("rangeText", range);
    test::runTask(rig.form->saveTask());
    QCOMPARE(rig.screens->errors, QStringList{QStringLiteral("Invalid IP range")});
    QCOMPARE(saved.size(), 0);
    QVERIFY(!rig.form->saving());
    QVERIFY(rig.data.store->writes.isEmpty());
    QCOMPARE(rig.data.settings->state().port, 41287);
}

void TestPortDiscoveryForm::sevenSettersInOrder() {
    FormRig rig;
    // Held writes keep the save unfinished until release, which makes the state between publishing
    // and storing visible.
    rig.data.store->holdWrites = true;
    // Every published record, as the fields the form sets.
    QStringList published;
    connect(rig.data.settings.get(), &SettingsNotifier::changed, this, [&] {
        const SettingsState& s = rig.data.settings->state();
        published << QStringLiteral("%1 %2 %3 %4%5%6 %7")
                         .arg(s.port)
                         .arg(s.multicastGroup)
                         .arg(s.multicastPort ? QString::number(*s.multicastPort)
                                              : QStringLiteral("-"))
                         .arg(s.multicastScan)
                         .arg(s.mdnsScan)
                         .arg(s.fullNetScan)
                         .arg(s.scanIpRange.value_or(QStringLiteral("-")));
    });
    QSignalSpy saved(rig.form.get(), &PortDiscoveryForm::saved);
    rig.form->setProperty("portText", QStringLiteral("5000"));
    // Leaving out the port after the group removes the stored 6000, just as the empty range text
    // below removes the stored range.
    rig.form->setProperty("multicastText", QStringLiteral("224.0.0.200"));
    rig.form->setProperty("rangeText", QString());
    rig.form->setProperty("multicastScan", false);
    rig.form->setProperty("mdnsScan", false);
    rig.form->setProperty("fullNetScan", false);
    // Started without waiting. Running saveTask to its end here would wait for writes that are let
    // go further down.
    rig.form->save();
    // All seven started and published before any write ended.
    QVERIFY(rig.form->saving());
    // One field changes per record, so the list shows the order of the setters. In the third the
    // multicast port turns into a dash, then the flags fall from 111 to 011, 001 and 000, and the
    // range goes last.
    QCOMPARE(published, (QStringList{
                            QStringLiteral("5000 224.0.0.192 6000 111 10.0.0.1-20"),
                            QStringLiteral("5000 224.0.0.200 6000 111 10.0.0.1-20"),
                            QStringLiteral("5000 224.0.0.200 - 111 10.0.0.1-20"),
                            QStringLiteral("5000 224.0.0.200 - 011 10.0.0.1-20"),
                            QStringLiteral("5000 224.0.0.200 - 001 10.0.0.1-20"),
                            QStringLiteral("5000 224.0.0.200 - 000 10.0.0.1-20"),
                            QStringLiteral("5000 224.0.0.200 - 000 -"),
                        }));
    QCOMPARE(saved.size(), 0);  // waits for every write
    rig.data.store->release();
    QTRY_COMPARE(saved.size(), 1);
    // The signal carries the port that was saved.
    QCOMPARE(saved.first().first().toInt(), 5000);
    QVERIFY(!rig.form->saving());
    // The keys follow the order of the setters, and the two removals, multicast_port and
    // scan_ip_range, are listed like the other writes.
    QCOMPARE(rig.data.store->writtenKeys(),
             (QStringList{QStringLiteral("port"), QStringLiteral("multicast_group"),
                          QStringLiteral("multicast_port"), QStringLiteral("multicast_scan"),
                          QStringLiteral("mdns_scan"), QStringLiteral("full_net_scan"),
                          QStringLiteral("scan_ip_range")}));
}

void TestPortDiscoveryForm::noChangeWritesNothingButStillCloses() {
    FormRig rig;
    QSignalSpy saved(rig.form.get(), &PortDiscoveryForm::saved);
    // Setting a field to the value it already has causes no write, yet the form still reports
    // success with the current port.
    test::runTask(rig.form->saveTask());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().first().toInt(), 41287);
    QVERIFY(rig.data.store->writes.isEmpty());
}

void TestPortDiscoveryForm::savingBlocksASecondSave() {
    FormRig rig;
    rig.data.store->holdWrites = true;
    QSignalSpy saved(rig.form.get(), &PortDiscoveryForm::saved);
    rig.form->setProperty("portText", QStringLiteral("5000"));
    rig.form->save();
    // Taken after the first save, so a difference later could come only from the second one.
    const qsizetype writes = rig.data.store->writes.size();
    rig.form->setProperty("portText", QStringLiteral("6000"));
    rig.form->save();  // ignored while saving
    QCOMPARE(rig.data.store->writes.size(), writes);
    rig.data.store->release();
    QTRY_COMPARE(saved.size(), 1);
    // The 6000 typed during the save is not stored, neither at once nor after the release.
    QCOMPARE(rig.data.settings->state().port, 5000);
}

void TestPortDiscoveryForm::failedWriteReturnsToEditing() {
    FormRig rig;
    rig.data.store->failWrites = true;
    QSignalSpy saved(rig.form.get(), &PortDiscoveryForm::saved);
    rig.form->setProperty("portText", QStringLiteral("5000"));
    // The write error leaves the task instead of becoming a message, so a caller of saveTask has
    // to expect it. The form is then no longer saving, and the saved signal, which would close the
    // dialog, is not sent.
    QVERIFY_THROWS_EXCEPTION(std::exception, test::runTask(rig.form->saveTask()));
    QCOMPARE(saved.size(), 0);
    QVERIFY(!rig.form->saving());
    QVERIFY(rig.screens->errors.isEmpty());
}

void TestPortDiscoveryForm::dismissedWhileSavingCompletesWithoutClosing() {
    FormRig rig;
    rig.data.store->holdWrites = true;
    QSignalSpy saved(rig.form.get(), &PortDiscoveryForm::saved);
    rig.form->setProperty("portText", QStringLiteral("5000"));
    rig.form->save();
    // Closing does not cancel a save under way. It suppresses the saved signal, as there is no
    // dialog left to close.
    rig.form->dialogClosed();
    rig.data.store->release();
    // Waits on the saving flag, because no signal announces the end in this case.
    QTRY_VERIFY(!rig.form->saving());
    QCOMPARE(saved.size(), 0);
    QCOMPARE(rig.data.settings->state().port, 5000);
    // Just the port differs from what was stored, so a save of the full form leads to one write.
    QCOMPARE(rig.data.store->writes.size(), 1);
}

// Events are processed inside the waiting macros and test tasks, so released writes can finish
// without a window system.
QTEST_GUILESS_MAIN(TestPortDiscoveryForm)
#include "tst_port_discovery_form.moc"
