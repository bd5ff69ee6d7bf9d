/*
 * Drives DevicesViewModel through reordering, renaming, removing, editing and pairing, and checks
 * two free-standing pieces: the show permission sync and the layout widths. DevicesRig connects
 * the model to a paired-device list and settings that the tests can also reach directly, while its
 * callbacks return scripted answers and log what was asked for. Tests set an answer first, run the
 * action, and then compare the stored list with the one the model shows. The reorder tests also
 * hold the store's writes, so that the state between the drop and the finished write can be seen.
 */
#include <QSignalSpy>
#include <QTest>

#include "app/ui/devices/devices_view_model.h"
#include "tests/support/gate.h"
#include "tests/support/paired_store.h"
#include "tests/support/scripted_screens.h"

using namespace vf;

namespace {

// The devices page's view model over a real paired-device list and
// settings in memory, with fakes that record the dialogs, restarts, scans
// and pairing requests it asks for.
struct DevicesRig {
    // Has to stay above screens, whose initializer uses it: members are built in the order they
    // are declared.
    AppContainer container;
    test::PairedStore data;
    std::shared_ptr<test::ScriptedScreens> screens =
        std::make_shared<test::ScriptedScreens>(container);
    std::optional<QString> typedName;  // the text dialog's answer, as typed
    // Empty means the edit dialog was cancelled.
    std::optional<FavoriteDevice> editAnswer;
    QStringList restarts;  // "alias:port" of each
    // When not empty, the restart callback throws it after logging the call.
    QString restartError;
    int rescans = 0;
    QList<QPair<QString, bool>> pairings;  // alias, confirm
    std::unique_ptr<DevicesViewModel> model;

    DevicesRig() {
        // Name and port are stored before the model is built. The rename rows rely on both: "Desk"
        // is the name that counts as unchanged, and 41287 is the port in the logged restart.
        test::runTask(data.settings->setDeviceName(QStringLiteral("Desk")));
        test::runTask(data.settings->setPort(41287));
        DevicesViewModel::Parts parts;
        parts.screens = screens;
        // The model shares this list with the rig, so a test can change the list directly and
        // watch the model follow.
        parts.paired = data.paired;
        parts.settings = data.settings;
        parts.askText = [this](QString, QString) -> QCoro::Task<std::optional<QString>> {
            co_return typedName;
        };
        parts.restartServer = [this](QString alias, int port) -> QCoro::Task<> {
            // Logged ahead of the throw, so an attempt that fails is still counted.
            restarts << alias + QLatin1Char(':') + QString::number(port);
            if (!restartError.isEmpty()) {
                throw std::runtime_error(restartError.toStdString());
            }
            // This keyword is what makes the lambda a coroutine. Without it the throw above would
            // leave the call at once instead of being kept in the task and raised where the task
            // is awaited.
            co_return;
        };
        parts.rescanAfterRename = [this] { ++rescans; };
        parts.editDevice = [this](FavoriteDevice) -> QCoro::Task<std::optional<FavoriteDevice>> {
            co_return editAnswer;
        };
        parts.requestPairing = [this](Device device, bool confirm) {
            pairings << qMakePair(device.alias, confirm);
        };
        model = std::make_unique<DevicesViewModel>(std::move(parts));
        // Shown by default, because a confirmed removal is dropped when the page is gone; remove()
        // sets it again for each row.
        model->setPageShown(true);
    }

    // Reads the order from the model's rows, while data.names() gives the stored order. The two
    // differ while a reorder is being written.
    QStringList shown() const {
        QStringList names;
        for (const FavoriteDevice& d : model->pairedDevices()->items()) {
            names << d.displayName();
        }
        return names;
    }
};

Device nearby(const QString& alias, const QString& ip, const QString& fingerprint) {
    Device d;
    d.alias = alias;
    d.ip = ip;
    d.port = 41287;
    d.fingerprint = fingerprint;
    return d;
}

}  // namespace

class TestDevicesViewModel : public QObject {
    Q_OBJECT
  private slots:
    void reorder_data();
    void reorder();
    void dropDuringReorderIsIgnored();
    void rename_data();
    void rename();
    void failedRestartKeepsTheNewName();
    void thisDeviceNameFollowsTheServer();
    void remove_data();
    void remove();
    void editReplacesInPlaceAndSyncsTheShow();
    void syncIncomingShowPermissions_data();
    void syncIncomingShowPermissions();
    void unpairedFilter();
    void pairingFromTheLists();
    void layout_data();
    void layout();
};

void TestDevicesViewModel::reorder_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("reported");  // the drag's index, counted before the removal
    QTest::addColumn<bool>("storeFails");
    QTest::addColumn<QStringList>("whileStoring");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("shownAfter");
    const QStringList start{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                            QStringLiteral("D")};
    const QStringList firstToThird{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A"),
                                   QStringLiteral("D")};
    const QStringList lastUp{QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("B"),
                             QStringLiteral("C")};
    // The drop index counts the dragged row itself. Taking A out of A B C D leaves B C D, so the
    // reported 3 becomes 2 and A lands after C. Moving up needs no such step: D reported at 1
    // lands at 1.
    QTest::newRow("first below the third: 3 reported, 2 stored")
        << 0 << 3 << false << firstToThird << firstToThird << firstToThird;
    QTest::newRow("moving up") << 3 << 1 << false << lastUp << lastUp << lastUp;
    // The rows move before the outcome of the write is known, so the new order is expected during
    // the write and the old one after it fails.
    QTest::newRow("a failed store restores the order")
        << 0 << 3 << true << firstToThird << start << start;
}

void TestDevicesViewModel::reorder() {
    QFETCH(int, from);
    QFETCH(int, reported);
    QFETCH(bool, storeFails);
    QFETCH(QStringList, whileStoring);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, shownAfter);
    DevicesRig rig;
    rig.data.add(
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    // Set after add(), so that the writes which fill the list aren't held.
    rig.data.store->holdWrites = true;
    rig.data.store->failWrites = storeFails;
    PairedDevicesModel* list = rig.model->pairedDevices();
    QSignalSpy moved(list, &QAbstractItemModel::rowsMoved);

    list->drop(from, reported);
    QCOMPARE(rig.shown(), whileStoring);  // moved at once
    // One rowsMoved signal shows that the row was moved in place; a model reset would leave this
    // spy empty.
    QCOMPARE(moved.size(), 1);
    QVERIFY(list->reorderInFlight());

    rig.data.store->release();
    // The flag drops once the write has ended, whether it worked or failed, so the final order can
    // be read from here on.
    QTRY_VERIFY(!list->reorderInFlight());
    QCOMPARE(rig.data.names(), stored);
    QCOMPARE(rig.shown(), shownAfter);
}

void TestDevicesViewModel::dropDuringReorderIsIgnored() {
    DevicesRig rig;
    rig.data.add({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    rig.data.store->holdWrites = true;
    // Counted after the list is filled, so the difference at the end comes from the drops alone.
    const qsizetype writesBefore = rig.data.store->writes.size();
    PairedDevicesModel* list = rig.model->pairedDevices();
    // The first drop turns A B C into B A C: index 2 becomes 1 once A is out. The second comes
    // while that write is held; had it been accepted, C would be first and a second write would
    // follow.
    list->drop(0, 2);
    list->drop(2, 0);
    const QStringList moved{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")};
    QCOMPARE(rig.shown(), moved);
    rig.data.store->release();
    QTRY_VERIFY(!list->reorderInFlight());
    QCOMPARE(rig.data.store->writes.size(), writesBefore + 1);
    QCOMPARE(rig.data.names(), moved);
    // Once stored, the next drop goes through.
    rig.data.store->holdWrites = false;
    list->drop(2, 0);
    QTRY_VERIFY(!list->reorderInFlight());
    QCOMPARE(rig.data.names(),
             (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
}

void TestDevicesViewModel::rename_data() {
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<QStringList>("restarts");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<int>("rescans");
    QTest::newRow("cancelled") << std::optional<QString>() << QStringList() << u"Desk"_qs << 0;
    QTest::newRow("the same name")
        << std::optional<QString>(u"Desk"_qs) << QStringList() << u"Desk"_qs << 0;
    QTest::newRow("empty") << std::optional<QString>(QString()) << QStringList() << u"Desk"_qs << 0;
    QTest::newRow("blanks") << std::optional<QString>(u"   "_qs) << QStringList() << u"Desk"_qs
                            << 0;
    // The typed text is trimmed before it is compared: " Desk " becomes "Desk", which equals the
    // stored name, so there is no restart and no rescan.
    QTest::newRow("the same name with blanks")
        << std::optional<QString>(u" Desk "_qs) << QStringList() << u"Desk"_qs << 0;
    QTest::newRow("trimmed") << std::optional<QString>(u"  Lab PC "_qs)
                             << QStringList{u"Lab PC:41287"_qs} << u"Lab PC"_qs << 1;
}

void TestDevicesViewModel::rename() {
    QFETCH(std::optional<QString>, typed);
    QFETCH(QStringList, restarts);
    QFETCH(QString, storedName);
    QFETCH(int, rescans);
    DevicesRig rig;
    rig.typedName = typed;
    // The task asks for the text, and a new name that isn't blank leads to a store, a restart and
    // a rescan. The rows that stop early expect none of the three.
    test::runTask(rig.model->renameThisDeviceTask());
    QCOMPARE(rig.restarts, restarts);
    QCOMPARE(rig.data.settings->state().deviceName, storedName);
    QCOMPARE(rig.rescans, rescans);
}

void TestDevicesViewModel::failedRestartKeepsTheNewName() {
    DevicesRig rig;
    rig.typedName = u"Lab"_qs;
    rig.restartError = u"port in use"_qs;
    test::runTask(rig.model->renameThisDeviceTask());
    QCOMPARE(rig.restarts, QStringList{u"Lab:41287"_qs});
    QCOMPARE(rig.data.settings->state().deviceName, u"Lab"_qs);
    // The rescan depends on a restart that worked, while the stored name stays as typed even
    // though the restart threw. The failure also puts no error on the screens.
    QCOMPARE(rig.rescans, 0);
    QVERIFY(rig.screens->errors.isEmpty());
}

void TestDevicesViewModel::thisDeviceNameFollowsTheServer() {
    DevicesRig rig;
    // The settings already hold "Desk", yet a dash is shown: the name comes from the alias set for
    // the server, and the stored name isn't used in its place. Clearing the alias brings the dash
    // back.
    QCOMPARE(rig.model->thisDeviceName(), u"-"_qs);
    rig.model->setServerAlias(u"Desk"_qs);
    QCOMPARE(rig.model->thisDeviceName(), u"Desk"_qs);
    rig.model->setServerAlias(std::nullopt);
    QCOMPARE(rig.model->thisDeviceName(), u"-"_qs);
}

void TestDevicesViewModel::remove_data() {
    QTest::addColumn<std::optional<bool>>("answer");
    QTest::addColumn<bool>("pageShown");
    QTest::addColumn<QStringList>("left");
    const QStringList both{u"A"_qs, u"Bee"_qs};
    QTest::newRow("confirmed") << std::optional<bool>(true) << true << QStringList{u"A"_qs};
    QTest::newRow("cancelled") << std::optional<bool>(false) << true << both;
    QTest::newRow("dismissed") << std::optional<bool>() << true << both;
    // The question is still asked in this row, but the answer arrives with the page no longer
    // shown, so nothing is deleted.
    QTest::newRow("confirmed after the page went") << std::optional<bool>(true) << false << both;
}

void TestDevicesViewModel::remove() {
    QFETCH(std::optional<bool>, answer);
    QFETCH(bool, pageShown);
    QFETCH(QStringList, left);
    DevicesRig rig;
    rig.data.add({u"A"_qs});
    FavoriteDevice named = test::PairedStore::device(u"B"_qs);
    // Gives B a custom name, so the dialog text below proves that the question uses the display
    // name and not the alias.
    named.editedAlias = u"Bee"_qs;
    test::runTask(rig.data.paired->addFavoriteDevice(named));
    rig.screens->questionAnswer = answer;
    rig.model->setPageShown(pageShown);
    test::runTask(rig.model->removePairedDeviceTask(1));
    QCOMPARE(rig.screens->dialogs, QStringList{u"Delete Bee?|This action cannot be undone."_qs});
    QCOMPARE(rig.data.names(), left);
    // Holds in each row, because A is never the one being removed.
    QCOMPARE(rig.model->hasPairedDevices(), true);
}

void TestDevicesViewModel::editReplacesInPlaceAndSyncsTheShow() {
    DevicesRig rig;
    rig.data.add({u"A"_qs, u"B"_qs, u"C"_qs});
    // A copy of the stored entry, changed as the dialog would change it. The task is expected to
    // write it back at index 1, not at the end of the list.
    FavoriteDevice copy = rig.data.paired->state().at(1);
    copy.editedAlias = u"Bee"_qs;
    copy.allowStartShow = false;
    rig.editAnswer = copy;
    test::runTask(rig.model->editPairedDeviceTask(1));
    QCOMPARE(rig.data.names(), (QStringList{u"A"_qs, u"Bee"_qs, u"C"_qs}));
    QCOMPARE(rig.shown(), rig.data.names());
    QCOMPARE(rig.data.paired->state().at(1).allowStartShow, false);

    rig.editAnswer.reset();  // cancelled: nothing is written
    const qsizetype writes = rig.data.store->writes.size();
    test::runTask(rig.model->editPairedDeviceTask(0));
    QCOMPARE(rig.data.store->writes.size(), writes);
}

void TestDevicesViewModel::syncIncomingShowPermissions_data() {
    QTest::addColumn<std::optional<QString>>("running");  // the show's pairId
    QTest::addColumn<bool>("startShows");
    QTest::addColumn<bool>("control");
    QTest::addColumn<QList<bool>>("controlSet");
    QTest::addColumn<int>("ended");
    // Stands for the pairId of the device built from "B" in the test below, so these rows are
    // about that device's own show.
    const std::optional<QString> mine = u"b-id"_qs;
    QTest::newRow("no show") << std::optional<QString>() << false << false << QList<bool>() << 0;
    QTest::newRow("another device's show")
        << std::optional<QString>(u"a-id"_qs) << false << false << QList<bool>() << 0;
    QTest::newRow("start shows on, control off")
        << mine << true << false << QList<bool>{false} << 0;
    QTest::newRow("start shows on, control on") << mine << true << true << QList<bool>{true} << 0;
    // Turning off the right to start shows outweighs the control flag: control is on here, yet it
    // isn't passed on and the session is ended instead.
    QTest::newRow("start shows off: the show ends") << mine << false << true << QList<bool>() << 1;
}

void TestDevicesViewModel::syncIncomingShowPermissions() {
    QFETCH(std::optional<QString>, running);
    QFETCH(bool, startShows);
    QFETCH(bool, control);
    QFETCH(QList<bool>, controlSet);
    QFETCH(int, ended);
    QList<bool> controls;
    int ends = 0;
    IncomingShowControl incoming;
    incoming.runningPairId = [running] { return running; };
    incoming.setSourceControl = [&controls](bool on) { controls << on; };
    incoming.endSession = [&ends]() -> QCoro::Task<> {
        ++ends;
        co_return;
    };
    FavoriteDevice copy = test::PairedStore::device(u"B"_qs);
    copy.allowStartShow = startShows;
    copy.allowControlShow = control;
    // The vf:: is needed: this test slot has the same name as the free function and would hide it
    // from an unqualified call.
    test::runTask(vf::syncIncomingShowPermissions(incoming, copy));
    QCOMPARE(controls, controlSet);
    QCOMPARE(ends, ended);
}

void TestDevicesViewModel::unpairedFilter() {
    DevicesRig rig;
    FavoriteDevice b = test::PairedStore::device(u"B"_qs);
    // B is paired under another address and alias than the nearby entry "B elsewhere". What they
    // share is the fingerprint b-fp, so a filter by ip or name would let it through.
    b.ip = u"10.0.0.99"_qs;
    test::runTask(rig.data.paired->addFavoriteDevice(b));
    rig.model->setNearbyDevices({nearby(u"A"_qs, u"10.0.0.1"_qs, u"a-fp"_qs),
                                 nearby(u"B elsewhere"_qs, u"10.0.0.2"_qs, u"b-fp"_qs),
                                 nearby(u"C"_qs, u"10.0.0.3"_qs, u"c-fp"_qs)},
                                true);
    QStringList names;
    for (const Device& d : rig.model->unpaired()) {
        names << d.alias;
    }
    QCOMPARE(names, (QStringList{u"A"_qs, u"C"_qs}));
    QVERIFY(rig.model->scanning());

    // A device that becomes paired leaves the list.
    test::runTask(rig.data.paired->addFavoriteDevice(test::PairedStore::device(u"C"_qs)));
    // The nearby devices weren't set again, so this shows that the filter follows changes of the
    // paired list by itself.
    QCOMPARE(rig.model->unpaired().size(), 1);
    QCOMPARE(rig.model->unpaired().first().alias, u"A"_qs);
}

void TestDevicesViewModel::pairingFromTheLists() {
    DevicesRig rig;
    rig.model->setNearbyDevices({nearby(u"A"_qs, u"10.0.0.1"_qs, u"a-fp"_qs)}, false);
    rig.model->pairWithNearbyDevice(0);
    // There is one nearby device, so index 1 is past the end and must be ignored, leaving a single
    // pairing in the log.
    rig.model->pairWithNearbyDevice(1);  // no such row
    QCOMPARE(rig.pairings, (QList<QPair<QString, bool>>{{u"A"_qs, false}}));

    // The address lookup asks its question before pairing.
    std::unique_ptr<AddressLookupModel> lookup(rig.model->newAddressLookup());
    QCOMPARE(lookup->defaultPort(), 41287);
}

void TestDevicesViewModel::layout_data() {
    QTest::addColumn<double>("window");
    QTest::addColumn<double>("page");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("roomy");
    QTest::addColumn<double>("side");
    QTest::addColumn<double>("vertical");
    QTest::addColumn<double>("radius");
    // The side values fit (page - 500) / 2 with a lower limit of 16: 780 gives 140, 560 gives 30,
    // and 500 gives 0, raised to 16. A page that isn't roomy has no padding at all.
    QTest::newRow("wide, centred") << 1000.0 << 780.0 << true << true << 140.0 << 16.0 << 16.0;
    QTest::newRow("narrow window, roomy page")
        << 600.0 << 560.0 << false << true << 30.0 << 8.0 << 16.0;
    QTest::newRow("roomy page at 500: at least 16")
        << 500.0 << 500.0 << false << true << 16.0 << 8.0 << 16.0;
    QTest::newRow("narrow") << 420.0 << 420.0 << false << false << 0.0 << 0.0 << 0.0;
}

void TestDevicesViewModel::layout() {
    QFETCH(double, window);
    QFETCH(double, page);
    QFETCH(bool, wide);
    QFETCH(bool, roomy);
    QFETCH(double, side);
    QFETCH(double, vertical);
    QFETCH(double, radius);
    const DevicesLayout l = DevicesLayout::forWidths(window, page);
    QCOMPARE(l.wide, wide);
    QCOMPARE(l.roomy, roomy);
    QCOMPARE(l.sidePadding, side);
    QCOMPARE(l.verticalPadding, vertical);
    QCOMPARE(l.tileRadius, radius);
    // The card margin works the other way round from the page padding: cards bring their own 16
    // where the page gives none.
    QCOMPARE(l.cardSideMargin, roomy ? 0.0 : 16.0);
}

QTEST_GUILESS_MAIN(TestDevicesViewModel)
#include "tst_devices_view_model.moc"
