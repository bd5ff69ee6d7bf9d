/*
 * Drives the show tab's view model without any QML. The rig joins it to in-memory settings and
 * paired devices: a change in either store is pushed into the model, which sorts the nearby
 * devices into a visible and a hidden list. Actions go the other way, through functions that
 * record the call or write to the store. Most tests set the stores, then the nearby devices, and
 * then read the lists. Time comes from a fake clock and the length of a refresh from a gate, so
 * both are moved by hand.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "app/ui/showtab/show_tab_view_model.h"
#include "build_constants.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gate.h"
#include "tests/support/paired_store.h"

using namespace vf;

namespace {

const QString kThis = QStringLiteral("this");

// A nearby device named `name`, known by a fingerprint made from it, so
// that PairedStore::device(name) is its paired record.
Device nearby(const QString& name, DeviceType type = DeviceType::Linux) {
    Device d;
    d.alias = name;
    // The name must not be empty, as its first character is read. "Bob" gives 3 + 66 % 50 = 19, so
    // 10.0.0.19. Addresses can coincide, as for "U1" and "U2", which both end in 37: devices are
    // told apart by their fingerprint.
    d.ip = QStringLiteral("10.0.0.") + QString::number(name.size() + name.at(0).unicode() % 50);
    d.port = 41287;
    d.fingerprint = name.toLower() + QStringLiteral("-fp");
    d.deviceType = type;
    return d;
}

Device thisDevice() {
    Device d;
    d.alias = QStringLiteral("Desk");
    d.ip = QStringLiteral("10.0.0.9");
    d.port = 50123;  // the running server's, which the tab does not use
    d.fingerprint = QStringLiteral("own-fp");
    d.deviceModel = QStringLiteral("Linux");
    d.deviceType = DeviceType::Linux;
    return d;
}

// The tab's view model over the settings and paired devices of a store in
// memory, fed the way start-up feeds it, with a fake clock and fakes that
// record the shows started and the refreshes.
struct ShowTabRig {
    test::PairedStore data;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    QList<std::optional<Device>> started;
    QList<QUrl> opened;
    int refreshes = 0;
    int typesStored = 0;  // hidden-type stores that have completed
    // Keeps a refresh under way until the test opens it.
    test::Gate refreshGate;
    bool refreshFails = false;
    // Declared last, so it is destroyed first, while the stores, the clock and the gate it is tied
    // to still exist.
    std::unique_ptr<ShowTabViewModel> model;

    // Without parts the model gets just the clock, and its actions stay unset.
    explicit ShowTabRig(bool withParts = true) {
        ShowTabViewModel::Parts parts;
        parts.clock = clock;
        if (withParts) {
            parts.startShow = [this](std::optional<Device> target) -> QCoro::Task<> {
                started << target;
                co_return;
            };
            parts.refreshNearby = [this]() -> QCoro::Task<> {
                ++refreshes;
                // The refresh is counted before this suspension, so a test can see that it began
                // while it is still running.
                co_await qCoro(&refreshGate, &test::Gate::opened);
                // The failure comes after the gate and not at the call, so it reaches the model
                // while it already reports a refresh.
                if (refreshFails) {
                    throw std::runtime_error("no network");
                }
            };
            parts.setHideDeviceTypes = [this](QList<DeviceType> hidden) -> QCoro::Task<> {
                // The counter rises after the wait, so it tells completed stores from those merely
                // begun.
                co_await data.settings->setHideDeviceTypes(std::move(hidden));
                ++typesStored;
            };
            parts.openUrl = [this](QUrl url) { opened << url; };
        }
        model = std::make_unique<ShowTabViewModel>(std::move(parts));
        auto settingsChanged = [this] {
            // The state is read when the signal arrives, so one function serves both the changes
            // and the first feeding below.
            const SettingsState& s = data.settings->state();
            model->setFilterSettings(s.hideDeviceTypes, s.hideUnpaired, s.port);
        };
        QObject::connect(data.settings.get(), &SettingsNotifier::changed, model.get(),
                         settingsChanged);
        // The signal reports later changes, so the settings as they stand now have to be passed on
        // once by hand.
        settingsChanged();
        // The paired list is not passed on at the start. The model first receives it when a device
        // is added.
        QObject::connect(data.paired.get(), &FavoriteDevicesNotifier::changed, model.get(),
                         [this] { model->setPairedDevices(data.paired->state()); });
        // This comes after the configured port was set, so the model has to combine the two in
        // this order as well as in the reverse one.
        model->setThisDevice(thisDevice());
        model->setLibraryLoaded(true);
    }

    // Paired devices in this order, those in `hiddenOnes` hidden from the tab.
    void pair(const QStringList& names, const QStringList& hiddenOnes = {}) {
        for (const QString& name : names) {
            FavoriteDevice d = test::PairedStore::device(name);
            d.hideDevice = hiddenOnes.contains(name);
            // Each addition runs to its end before the next begins, which makes the order of the
            // names the order of the stored devices.
            test::runTask(data.paired->addFavoriteDevice(d));
        }
    }

    // The tiles of a list: "this" for this device, else the shown name.
    static QStringList names(const ShowTargetsModel* list) {
        QStringList out;
        for (const ShowTarget& t : list->targets()) {
            out << (t.isThisDevice ? kThis : t.name());
        }
        return out;
    }
};

QList<Device> devices(const QStringList& names) {
    QList<Device> out;
    for (const QString& name : names) {
        // The order of the names is kept, and the partition tests rely on it as the registry's
        // order.
        out << nearby(name);
    }
    return out;
}

// The mask the settings file holds, or none before it was written.
std::optional<qint64> storedMaskOf(const test::MemoryStore& store) {
    const std::optional<StoreValue> value = store.value(keys::hideDeviceTypes);
    // A value of another type counts as none, which also keeps std::get below from throwing.
    if (!value || !std::holds_alternative<qint64>(*value)) {
        return std::nullopt;
    }
    return std::get<qint64>(*value);
}

}  // namespace

// Each test that needs a view model builds a rig of its own, so no state passes from one test to
// another.
class TestShowTabViewModel : public QObject {
    Q_OBJECT
  private slots:
    void partition_data();
    void partition();
    void tiles_data();
    void tiles();
    void thisDeviceKeepsTheConfiguredPort();
    void exampleCard_data();
    void exampleCard();
    void tapStartsTheShowOnItsTarget_data();
    void tapStartsTheShowOnItsTarget();
    void tapWithoutAnActionDoesNothing();
    void filterMenu_data();
    void filterMenu();
    void filterMenuRedrawsBeforeTheStore();
    void openingTheHiddenSectionScrollsLater();
    void pullToRefresh_data();
    void pullToRefresh();
    void layout_data();
    void layout();
    void guideIsTheConfiguredPage();
};

void TestShowTabViewModel::partition_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("hideUnpaired");
    QTest::addColumn<QStringList>("paired");        // in the user's order
    QTest::addColumn<QStringList>("hiddenPaired");  // paired with hideDevice on
    QTest::addColumn<QStringList>("nearby");        // in the registry's order
    QTest::addColumn<QStringList>("visible");       // tiles, this device last
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<bool>("hasVisibleTargets");

    const QStringList none;
    // In the mask, 64 is the bit of this device. Its type is Linux, but that does not matter here:
    // it has a bit to itself.
    QTest::newRow("default mask, no devices: this device only in the hidden section")
        << 64 << false << none << none << none << none << QStringList{kThis} << false;
    QTest::newRow("mask 0 shows this device")
        << 0 << false << none << none << none << QStringList{kThis} << none << true;
    QTest::newRow("a linux peer is listed")
        << 64 << false << none << none << QStringList{QStringLiteral("Tux")}
        << QStringList{QStringLiteral("Tux")} << QStringList{kThis} << true;
    // 16 is the bit for Linux, so the mask is 80. The peer is hidden by the 16 and this device
    // still by the 64.
    QTest::newRow("a hidden linux type hides the peer")
        << (64 | 16) << false << none << none << QStringList{QStringLiteral("Tux")} << none
        << QStringList{QStringLiteral("Tux"), kThis} << false;
    // U comes first in the registry but is unpaired, so it moves to the hidden section and stands
    // before this device, which closes the list.
    QTest::newRow("hideUnpaired moves the unpaired ones to the hidden section")
        << 64 << true << QStringList{QStringLiteral("P")} << none
        << QStringList{QStringLiteral("U"), QStringLiteral("P")} << QStringList{QStringLiteral("P")}
        << QStringList{QStringLiteral("U"), kThis} << true;
    QTest::newRow("hideDevice hides a paired one with hideUnpaired off")
        << 64 << false << QStringList{QStringLiteral("P")} << QStringList{QStringLiteral("P")}
        << QStringList{QStringLiteral("P"), QStringLiteral("U")} << QStringList{QStringLiteral("U")}
        << QStringList{QStringLiteral("P"), kThis} << true;
    // Two different rules hide these two: P by its own hideDevice, U for being unpaired. P is
    // still listed first, because paired devices lead in either section.
    QTest::newRow("hideDevice hides a paired one with hideUnpaired on")
        << 64 << true << QStringList{QStringLiteral("P")} << QStringList{QStringLiteral("P")}
        << QStringList{QStringLiteral("P"), QStringLiteral("U")} << none
        << QStringList{QStringLiteral("P"), QStringLiteral("U"), kThis} << false;
    // The registry reports U2, B, A, U1, C. The paired ones are taken out in the user's order C,
    // A, B, and the rest follow as they came: U2, U1.
    QTest::newRow("paired C, A, B first, then the unpaired in registry order")
        << 0 << false << QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}
        << none
        << QStringList{QStringLiteral("U2"), QStringLiteral("B"), QStringLiteral("A"),
                       QStringLiteral("U1"), QStringLiteral("C")}
        << QStringList{QStringLiteral("C"),  QStringLiteral("A"),  QStringLiteral("B"),
                       QStringLiteral("U2"), QStringLiteral("U1"), kThis}
        << none << true;
    // The same five devices as above, now all hidden: C, A, B by hideDevice and U2, U1 by
    // hideUnpaired. The expected order does not change.
    QTest::newRow("the hidden section keeps the same order")
        << 64 << true << QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}
        << QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}
        << QStringList{QStringLiteral("U2"), QStringLiteral("B"), QStringLiteral("A"),
                       QStringLiteral("U1"), QStringLiteral("C")}
        << none << QStringList{QStringLiteral("C"),  QStringLiteral("A"),  QStringLiteral("B"),
                               QStringLiteral("U2"), QStringLiteral("U1"), kThis}
        << false;
    // The paired list gives order and names but adds no tiles: a device must be nearby to appear.
    QTest::newRow("a paired device that is not nearby is not listed")
        << 64 << false << QStringList{QStringLiteral("Away"), QStringLiteral("Here")} << none
        << QStringList{QStringLiteral("Here")} << QStringList{QStringLiteral("Here")}
        << QStringList{kThis} << true;
}

void TestShowTabViewModel::partition() {
    QFETCH(int, mask);
    QFETCH(bool, hideUnpaired);
    QFETCH(QStringList, paired);
    QFETCH(QStringList, hiddenPaired);
    QFETCH(QStringList, nearby);
    QFETCH(QStringList, visible);
    QFETCH(QStringList, hidden);
    QFETCH(bool, hasVisibleTargets);
    ShowTabRig rig;
    // The testers are attached before any change, so they watch each row insertion and removal
    // that follows and fail the test when a model's signals and rows disagree.
    QAbstractItemModelTester visibleTester(rig.model->visibleTargets());
    QAbstractItemModelTester hiddenTester(rig.model->hiddenTargets());
    // The mask goes through the settings store and its change signal, as in the running program,
    // and not straight into the model.
    test::runTask(rig.data.settings->setHideDeviceTypes(hiddenDeviceTypes(mask)));
    test::runTask(rig.data.settings->setHideUnpaired(hideUnpaired));
    rig.pair(paired, hiddenPaired);
    rig.model->setNearbyDevices(devices(nearby), false);

    QCOMPARE(ShowTabRig::names(rig.model->visibleTargets()), visible);
    QCOMPARE(ShowTabRig::names(rig.model->hiddenTargets()), hidden);
    QCOMPARE(rig.model->hasVisibleTargets(), hasVisibleTargets);
    // No scan runs here, and then the example card is shown exactly when there is no visible
    // target.
    QCOMPARE(rig.model->exampleCardShown(), !hasVisibleTargets);
}

void TestShowTabViewModel::tiles_data() {
    QTest::addColumn<bool>("paired");
    QTest::addColumn<bool>("completed");  // the paired record has a pairId
    QTest::addColumn<QString>("editedAlias");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("address");

    // Taken from "Bob" for the markup row too, since that row replaces the alias after the device
    // was made and keeps the address.
    const QString ip = nearby(QStringLiteral("Bob")).ip;
    QTest::newRow("unpaired: its own alias, not confirmed")
        << false << false << QString() << QString() << QStringLiteral("Bob") << false << ip;
    // The device calls itself "Bob", yet the tile shows the name in the paired record. Being
    // paired does not confirm it: that takes a pairId.
    QTest::newRow("paired without pairId: not confirmed")
        << true << false << QString() << QStringLiteral("Pixel 8") << QStringLiteral("Bob's tablet")
        << false << ip;
    // The edited name wins over the record's "Bob's tablet", which in turn wins over the device's
    // own alias.
    QTest::newRow("paired and completed, with its edited name")
        << true << true << QStringLiteral("Living room") << QString()
        << QStringLiteral("Living room") << true << ip;
    QTest::newRow("markup stays text") << false << false << QString() << QString()
                                       << QStringLiteral("<i>Bob</i> & <b>x</b>") << false << ip;
}

void TestShowTabViewModel::tiles() {
    QFETCH(bool, paired);
    QFETCH(bool, completed);
    QFETCH(QString, editedAlias);
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(bool, confirmed);
    QFETCH(QString, address);
    ShowTabRig rig;
    Device device = nearby(QStringLiteral("Bob"), DeviceType::Android);
    // The leading bracket singles out the markup row. The fingerprint is left as made from "Bob".
    if (name.startsWith(QLatin1Char('<'))) {
        device.alias = name;
    }
    if (!model.isEmpty()) {
        device.deviceModel = model;
    }
    if (paired) {
        FavoriteDevice record = test::PairedStore::device(QStringLiteral("Bob"));
        // The record keeps the name the device gave when it was paired.
        record.alias = QStringLiteral("Bob's tablet");
        // The record comes with a pairId, so the row without one has to remove it.
        if (!completed) {
            record.pairId.reset();
        }
        if (!editedAlias.isEmpty()) {
            record.editedAlias = editedAlias;
        }
        test::runTask(rig.data.paired->addFavoriteDevice(record));
    }
    rig.model->setNearbyDevices({device}, false);

    const ShowTargetsModel* list = rig.model->visibleTargets();
    QCOMPARE(list->rowCount(), 1);
    const QModelIndex row = list->index(0);
    QCOMPARE(row.data(ShowTargetsModel::NameRole).toString(), name);
    QCOMPARE(row.data(ShowTargetsModel::ConfirmedRole).toBool(), confirmed);
    QCOMPARE(row.data(ShowTargetsModel::ThisDeviceRole).toBool(), false);
    QCOMPARE(row.data(ShowTargetsModel::AddressRole).toString(), address);
    QCOMPARE(row.data(ShowTargetsModel::DeviceModelRole).toString(), model);
    QCOMPARE(row.data(ShowTargetsModel::DeviceTypeRole).toInt(),
             deviceTypeIndex(DeviceType::Android));

    // This device is always confirmed and named by its alias.
    const QModelIndex own = rig.model->hiddenTargets()->index(0);
    QCOMPARE(own.data(ShowTargetsModel::ThisDeviceRole).toBool(), true);
    QCOMPARE(own.data(ShowTargetsModel::ConfirmedRole).toBool(), true);
    // For this device the address role gives the alias "Desk" and not its IP address.
    QCOMPARE(own.data(ShowTargetsModel::AddressRole).toString(), QStringLiteral("Desk"));
    QCOMPARE(own.data(ShowTargetsModel::DeviceModelRole).toString(), QStringLiteral("Linux"));
}

void TestShowTabViewModel::thisDeviceKeepsTheConfiguredPort() {
    ShowTabRig rig;
    // The rig's own device reports port 50123. The setting changes after that device was handed
    // over, so the model has to apply a new port to a device it already holds.
    test::runTask(rig.data.settings->setPort(53317));
    QCOMPARE(rig.model->targets().thisDevice.device.port, 53317);
    // The port is replaced by itself: the identity of the device must stay as it was given.
    QCOMPARE(rig.model->targets().thisDevice.device.fingerprint, QStringLiteral("own-fp"));
}

void TestShowTabViewModel::exampleCard_data() {
    // Each step: the number of visible peers, then "scan" while a scan runs.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<bool>>("shown");
    QTest::addColumn<QList<int>>("animationMs");

    QTest::newRow("first frame without targets: the card at once")
        << QStringList{QStringLiteral("0")} << QList<bool>{true} << QList<int>{0};
    QTest::newRow("first frame with a target: no card, at once")
        << QStringList{QStringLiteral("1")} << QList<bool>{false} << QList<int>{0};
    // The card is shown while a scan runs or while there is no visible target. Here the target
    // stays and the scan alone brings the card in and takes it out, and that is the case which is
    // animated.
    QTest::newRow("a scan while targets are shown: in and out over 350 ms")
        << QStringList{QStringLiteral("1"), QStringLiteral("1 scan"), QStringLiteral("1")}
        << QList<bool>{false, true, false} << QList<int>{0, 350, 350};
    QTest::newRow("a scan with no targets: the card stays, at once")
        << QStringList{QStringLiteral("0"), QStringLiteral("0 scan"), QStringLiteral("0")}
        << QList<bool>{true, true, true} << QList<int>{0, 0, 0};
    // In the second step the card stays, since the scan still runs, so the duration is 0. In the
    // third the scan ends with a target present, and the card leaves over 350 ms.
    QTest::newRow("the first target found during a scan: at once")
        << QStringList{QStringLiteral("0 scan"), QStringLiteral("1 scan"), QStringLiteral("1")}
        << QList<bool>{true, true, false} << QList<int>{0, 0, 350};
    // The card appears because the targets ran out, not because of a scan, so it does not fade in.
    QTest::newRow("the last target gone: at once")
        << QStringList{QStringLiteral("1"), QStringLiteral("0")} << QList<bool>{false, true}
        << QList<int>{0, 0};
}

void TestShowTabViewModel::exampleCard() {
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, shown);
    QFETCH(QList<int>, animationMs);
    ShowTabRig rig;
    // The switch reads the new duration before it sees the new state.
    int durationAtChange = -1;
    // The duration is read inside the signal handler, which shows what a binding would find at
    // that moment and not what is there after the call.
    QObject::connect(rig.model.get(), &ShowTabViewModel::exampleCardShownChanged, rig.model.get(),
                     [&] { durationAtChange = rig.model->exampleCardAnimationMs(); });
    for (int i = 0; i < steps.size(); ++i) {
        const bool wasShown = rig.model->exampleCardShown();
        // -1 is no possible duration, so it stands for a signal that did not come.
        durationAtChange = -1;
        // "1 scan" splits into the count and the word, and "1" into the count alone. More than one
        // part therefore means that a scan is running.
        const QStringList parts = steps.at(i).split(QLatin1Char(' '));
        QStringList names;
        for (int n = 0; n < parts.first().toInt(); ++n) {
            names << QStringLiteral("Peer") + QString::number(n);
        }
        rig.model->setNearbyDevices(devices(names), parts.size() > 1);
        QCOMPARE(rig.model->exampleCardShown(), shown.at(i));
        QCOMPARE(rig.model->exampleCardAnimationMs(), animationMs.at(i));
        // Told exactly when the card comes or goes, with the new duration.
        QCOMPARE(durationAtChange, wasShown != shown.at(i) ? animationMs.at(i) : -1);
    }
}

void TestShowTabViewModel::tapStartsTheShowOnItsTarget_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("hiddenList");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("started");  // alias, "this" for none

    // With mask 64 the visible list is A, B and the hidden one holds just this device, so row 1 is
    // B.
    QTest::newRow("a shown peer") << 64 << false << 1 << QStringList{QStringLiteral("B")};
    QTest::newRow("this device in the hidden section") << 64 << true << 0 << QStringList{kThis};
    // Mask 0 puts this device after the two peers, at row 2.
    QTest::newRow("this device among the shown") << 0 << false << 2 << QStringList{kThis};
    // Mask 80 hides the Linux peers as well: the hidden list is A, B, this device, and row 1 is
    // again B.
    QTest::newRow("a peer in the hidden section")
        << (64 | 16) << true << 1 << QStringList{QStringLiteral("B")};
    // Two visible tiles make 2 the first row past the end.
    QTest::newRow("a row that is not there") << 64 << false << 2 << QStringList{};
    QTest::newRow("a negative row") << 64 << true << -1 << QStringList{};
}

void TestShowTabViewModel::tapStartsTheShowOnItsTarget() {
    QFETCH(int, mask);
    QFETCH(bool, hiddenList);
    QFETCH(int, row);
    QFETCH(QStringList, started);
    ShowTabRig rig;
    test::runTask(rig.data.settings->setHideDeviceTypes(hiddenDeviceTypes(mask)));
    rig.model->setNearbyDevices(devices({QStringLiteral("A"), QStringLiteral("B")}), false);

    // The flag chooses the list that the row counts in: true for the hidden one.
    test::runTask(rig.model->startShowTask(hiddenList, row));

    QStringList got;
    for (const std::optional<Device>& target : rig.started) {
        got << (target ? target->alias : kThis);
        if (target) {
            // The whole device has to arrive, with address, port and fingerprint, and not merely
            // one with the right name.
            QCOMPARE(*target, nearby(target->alias));
        }
    }
    QCOMPARE(got, started);
}

void TestShowTabViewModel::tapWithoutAnActionDoesNothing() {
    // This rig leaves the actions unset, so each of the three tasks has to end without calling
    // one.
    ShowTabRig rig(false);
    rig.model->setNearbyDevices(devices({QStringLiteral("A")}), false);
    test::runTask(rig.model->startShowTask(false, 0));
    test::runTask(rig.model->refreshTask());
    test::runTask(rig.model->toggleHiddenTypeTask(deviceTypeIndex(DeviceType::Windows)));
    QVERIFY(rig.started.isEmpty());
    // A refresh that had nothing to run must not leave the busy state on.
    QVERIFY(!rig.model->refreshing());
}

void TestShowTabViewModel::filterMenu_data() {
    QTest::addColumn<QList<int>>("taps");
    QTest::addColumn<QList<int>>("hiddenTypes");  // the menu's list after the taps
    QTest::addColumn<int>("storedMask");

    const int android = deviceTypeIndex(DeviceType::Android);
    const int ios = deviceTypeIndex(DeviceType::Ios);
    const int mac = deviceTypeIndex(DeviceType::Mac);
    const int windows = deviceTypeIndex(DeviceType::Windows);
    const int own = deviceTypeIndex(DeviceType::ThisDevice);
    // Windows has bit 8, and with the 64 of this device the mask is 72. The menu's list follows
    // the order of the types and not that of the taps.
    QTest::newRow("hiding windows") << QList<int>{windows} << QList<int>{windows, own} << 72;
    QTest::newRow("windows twice: back to the former mask")
        << QList<int>{windows, windows} << QList<int>{own} << 64;
    QTest::newRow("showing this device") << QList<int>{own} << QList<int>{} << 0;
    // The four types fill the lowest four bits, 1 + 2 + 4 + 8 = 15, and the default 64 makes it
    // 79.
    QTest::newRow("all four and this device hidden")
        << QList<int>{android, ios, mac, windows} << QList<int>{android, ios, mac, windows, own}
        << 79;
    // Neither value is a type index, so no bit may change. Used as a shift, 7 would set a bit of
    // no type.
    QTest::newRow("a type out of range changes nothing")
        << QList<int>{7, -1} << QList<int>{own} << 64;
}

void TestShowTabViewModel::filterMenu() {
    QFETCH(QList<int>, taps);
    QFETCH(QList<int>, hiddenTypes);
    QFETCH(int, storedMask);
    ShowTabRig rig;
    // One Windows peer is present so that the effect on the lists can be checked, not just the
    // stored number.
    rig.model->setNearbyDevices({nearby(QStringLiteral("Win"), DeviceType::Windows)}, false);
    for (int type : taps) {
        test::runTask(rig.model->toggleHiddenTypeTask(type));
    }
    QCOMPARE(rig.data.settings->state().hideDeviceTypes, storedMask);
    // While the store holds no mask yet, the default stands for it.
    QCOMPARE(storedMaskOf(*rig.data.store).value_or(kDefaultHideDeviceTypes), storedMask);
    QCOMPARE(rig.model->hiddenTypeValues(), hiddenTypes);
    // The tab follows the stored setting.
    const bool windowsHidden = (storedMask & 8) != 0;
    QCOMPARE(ShowTabRig::names(rig.model->hiddenTargets()).contains(QStringLiteral("Win")),
             windowsHidden);
}

void TestShowTabViewModel::filterMenuRedrawsBeforeTheStore() {
    ShowTabRig rig;
    // Writes are held open, so what happens before the store answers can be looked at by itself.
    rig.data.store->holdWrites = true;
    QSignalSpy changed(rig.model.get(), &ShowTabViewModel::hiddenTypesChanged);
    // The variant without a task is used, because waiting for the task here would mean waiting for
    // the held write.
    rig.model->toggleHiddenType(deviceTypeIndex(DeviceType::Mac));
    // The signal must already have come within the call, without a turn of the event loop.
    QVERIFY(!changed.isEmpty());
    QVERIFY(rig.model->hiddenTypes().contains(DeviceType::Mac));
    // The store already shows the new mask, 64 + 4 = 68, although the write has not been reported
    // as done. The counter on the next line is what tells the two apart.
    QCOMPARE(storedMaskOf(*rig.data.store), std::optional<qint64>(68));
    QCOMPARE(rig.typesStored, 0);
    rig.data.store->release();
    // The coroutine resumes after the release, possibly through the event loop, so its end is
    // waited for.
    QTRY_COMPARE(rig.typesStored, 1);
    QCOMPARE(rig.data.settings->state().hideDeviceTypes, 68);
}

void TestShowTabViewModel::openingTheHiddenSectionScrollsLater() {
    ShowTabRig rig;
    QSignalSpy scroll(rig.model.get(), &ShowTabViewModel::scrollToEndRequested);
    rig.model->toggleHiddenTargets();
    QVERIFY(rig.model->hiddenTargetsExpanded());
    // The delay is 350 ms: one millisecond short of it nothing may happen, and the next one brings
    // the scroll.
    rig.clock->advance(349);
    QCOMPARE(scroll.size(), 0);
    rig.clock->advance(1);
    QCOMPARE(scroll.size(), 1);

    // Closing scrolls nowhere.
    rig.model->toggleHiddenTargets();
    QVERIFY(!rig.model->hiddenTargetsExpanded());
    // Well past the delay, so a scroll wrongly planned on closing would have shown itself.
    rig.clock->advance(1000);
    QCOMPARE(scroll.size(), 1);
}

void TestShowTabViewModel::pullToRefresh_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("a refresh that ends") << false;
    QTest::newRow("a refresh that fails") << true;
}

void TestShowTabViewModel::pullToRefresh() {
    QFETCH(bool, fails);
    ShowTabRig rig;
    rig.refreshFails = fails;
    // This returns with the refresh waiting at the gate, so the busy state can be seen on the next
    // line.
    rig.model->refresh();
    QVERIFY(rig.model->refreshing());
    // A second pull while the first runs starts nothing.
    rig.model->refresh();
    QCOMPARE(rig.refreshes, 1);
    rig.refreshGate.open();
    // Both rows expect the same end: an error thrown by the refresh must clear the busy state too,
    // and must not escape.
    QTRY_VERIFY(!rig.model->refreshing());
    QCOMPARE(rig.refreshes, 1);
}

void TestShowTabViewModel::layout_data() {
    QTest::addColumn<double>("windowWidth");
    QTest::addColumn<double>("tabWidth");
    QTest::addColumn<double>("side");
    QTest::addColumn<double>("vertical");
    QTest::newRow("narrow") << 400.0 << 400.0 << 0.0 << 0.0;
    // The column with its margins takes 532, and what the tab has beyond that is split between the
    // two sides: (600 - 532) / 2 = 34, and (780 - 532) / 2 = 124.
    QTest::newRow("a column with its margins") << 532.0 << 532.0 << 0.0 << 0.0;
    QTest::newRow("compact, a little wider") << 600.0 << 600.0 << 34.0 << 0.0;
    QTest::newRow("wide beside the panel") << 1000.0 << 780.0 << 124.0 << 8.0;
    // The window's width decides the vertical padding, 8 from 700 on, while the tab's width
    // decides the sides. At 480 the tab is narrower than the column, and the side padding stops at
    // 0 instead of going negative.
    QTest::newRow("wide from 700") << 700.0 << 480.0 << 0.0 << 8.0;
}

void TestShowTabViewModel::layout() {
    QFETCH(double, windowWidth);
    QFETCH(double, tabWidth);
    QFETCH(double, side);
    QFETCH(double, vertical);
    const ShowTabLayout layout = ShowTabLayout::forWidths(windowWidth, tabWidth);
    QCOMPARE(layout.sidePadding, side);
    QCOMPARE(layout.topPadding, vertical);
    // One column serves both checks, as top and bottom are expected to be equal.
    QCOMPARE(layout.bottomPadding, vertical);
}

void TestShowTabViewModel::guideIsTheConfiguredPage() {
    ShowTabRig rig;
    rig.model->openGuide();
    // The expected address is the build constant itself, so a changed guide page needs no change
    // here. Comparing whole lists also shows that it was opened once.
    QCOMPARE(rig.opened, QList<QUrl>{QUrl(QStringLiteral(VF_URL_GUIDE))});
    QVERIFY(rig.opened.first().isValid());
    // The constant is checked as well as the call: a build configured with an address of another
    // scheme fails here.
    QCOMPARE(rig.opened.first().scheme(), QStringLiteral("https"));
}

// The view model runs without a window, so a core application is enough.
QTEST_GUILESS_MAIN(TestShowTabViewModel)
#include "tst_show_tab_view_model.moc"
