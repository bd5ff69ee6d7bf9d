#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QTest>

#include "app/ui/devices/paired_devices_model.h"
#include "app/ui/devices/unpaired_devices_model.h"
#include "app/ui/showtab/show_targets_model.h"

using namespace vf;
using namespace Qt::StringLiterals;

namespace {

// A list written as "a b=Bee this": each word a device whose fingerprint
// and address come from its letter, "=" giving it another alias; "this" is
// this device.
QList<ShowTarget> targetsOf(const QString& text) {
    QList<ShowTarget> targets;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        ShowTarget t;
        const QString key = word.section(QLatin1Char('='), 0, 0);
        t.isThisDevice = key == QStringLiteral("this");
        t.device.fingerprint = key + QStringLiteral("-fp");
        t.device.ip = t.isThisDevice
                          ? QStringLiteral("10.0.0.9")
                          : QStringLiteral("10.0.1.") + QString::number(key.at(0).unicode());
        t.device.alias = word.contains(QLatin1Char('=')) ? word.section(QLatin1Char('='), 1) : key;
        targets << t;
    }
    return targets;
}

// What a row is, as the tiles read it: its address, or "this".
QString rowName(const QModelIndex& index) {
    if (index.data(ShowTargetsModel::ThisDeviceRole).toBool()) {
        return QStringLiteral("this");
    }
    return index.data(ShowTargetsModel::AddressRole).toString();
}

// Every row signal of the model, as a line each.
class SignalLog {
  public:
    explicit SignalLog(QAbstractItemModel& model) {
        auto range = [](const QString& what, int first, int last) {
            return what + QLatin1Char(' ') + QString::number(first) + QLatin1Char('-') +
                   QString::number(last);
        };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                         [this, range](const QModelIndex&, int first, int last) {
                             lines << range(QStringLiteral("insert"), first, last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                         [this, range](const QModelIndex&, int first, int last) {
                             lines << range(QStringLiteral("remove"), first, last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model,
                         [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                             lines << QStringLiteral("move %1 to %2").arg(from).arg(to);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this](const QModelIndex& first, const QModelIndex& last) {
                             lines
                                 << QStringLiteral("change %1-%2").arg(first.row()).arg(last.row());
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model,
                         [this] { lines << QStringLiteral("reset"); });
    }
    QStringList lines;
};

FavoriteDevice paired(const QString& id, const QString& alias) {
    FavoriteDevice d;
    d.id = id;
    d.alias = alias;
    d.fingerprint = id + QStringLiteral("-fp");
    return d;
}

}  // namespace

// A list model that follows a replaced list changes only the rows that
// differ: the tiles of the devices that stay are kept (their persistent
// indexes follow them), so a nearby list of many devices does not make
// every tile again when one more appears.
class TestRowListModel : public QObject {
    Q_OBJECT
  private slots:
    void targetRowsFollowTheList_data();
    void targetRowsFollowTheList();
    void pairedRowsAreKeyedByRecord();
    void unpairedRowsFollowTheNearbyList();
};

void TestRowListModel::targetRowsFollowTheList_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("the first devices") << u""_s << u"a b c"_s << QStringList{u"insert 0-2"_s};
    QTest::newRow("one more at the end") << u"a b"_s << u"a b c"_s << QStringList{u"insert 2-2"_s};
    QTest::newRow("one more before this device")
        << u"a this"_s << u"a b this"_s << QStringList{u"insert 1-1"_s};
    QTest::newRow("one goes") << u"a b c"_s << u"a c"_s << QStringList{u"remove 1-1"_s};
    QTest::newRow("neighbours go at once")
        << u"a b c d"_s << u"a d"_s << QStringList{u"remove 1-2"_s};
    QTest::newRow("all go") << u"a b this"_s << u""_s << QStringList{u"remove 0-2"_s};
    QTest::newRow("renamed") << u"a b"_s << u"a b=Bee"_s << QStringList{u"change 1-1"_s};
    QTest::newRow("the last comes first")
        << u"a b c"_s << u"c a b"_s << QStringList{u"move 2 to 0"_s};
    QTest::newRow("all at once") << u"a b c d"_s << u"d e a=Ay"_s
                                 << QStringList{u"remove 1-2"_s, u"move 1 to 0"_s, u"insert 1-1"_s,
                                                u"change 2-2"_s};
    QTest::newRow("the same list") << u"a b this"_s << u"a b this"_s << QStringList{};
    QTest::newRow("a device twice cannot be followed")
        << u"a b"_s << u"a b b"_s << QStringList{u"reset"_s};
}

void TestRowListModel::targetRowsFollowTheList() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, expected);
    ShowTargetsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setTargets(targetsOf(before));
    QList<QPersistentModelIndex> held;
    QStringList heldNames;
    for (int row = 0; row < model.rowCount(); ++row) {
        held << QPersistentModelIndex(model.index(row));
        heldNames << rowName(model.index(row));
    }

    SignalLog log(model);
    model.setTargets(targetsOf(after));

    QCOMPARE(log.lines, expected);
    QCOMPARE(model.targets(), targetsOf(after));
    // A row that stayed is still the row of the same device; a gone one is
    // no row.
    QStringList afterNames;
    for (int row = 0; row < model.rowCount(); ++row) {
        afterNames << rowName(model.index(row));
    }
    const bool reset = expected.contains(QStringLiteral("reset"));
    for (qsizetype i = 0; i < held.size(); ++i) {
        const bool stays = afterNames.contains(heldNames.at(i));
        QCOMPARE(held.at(i).isValid(), stays && !reset);
        if (held.at(i).isValid()) {
            QCOMPARE(rowName(held.at(i)), heldNames.at(i));
        }
    }
}

void TestRowListModel::pairedRowsAreKeyedByRecord() {
    PairedDevicesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setItems({paired(QStringLiteral("p1"), QStringLiteral("Anna")),
                    paired(QStringLiteral("p2"), QStringLiteral("Ben"))});
    const QPersistentModelIndex anna(model.index(0));
    SignalLog log(model);
    model.setItems({paired(QStringLiteral("p2"), QStringLiteral("Ben")),
                    paired(QStringLiteral("p1"), QStringLiteral("Anna at home"))});
    QCOMPARE(log.lines, (QStringList{u"move 1 to 0"_s, u"change 1-1"_s}));
    QVERIFY(anna.isValid());
    QCOMPARE(anna.row(), 1);
    QCOMPARE(anna.data(PairedDevicesModel::NameRole).toString(), QStringLiteral("Anna at home"));
}

// The add-device dialog's list: a device that appears is one more row, the
// rows before it stay.
void TestRowListModel::unpairedRowsFollowTheNearbyList() {
    UnpairedDevicesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<Device> devices;
    for (const ShowTarget& t : targetsOf(u"a b"_s)) {
        devices << t.device;
    }
    model.setDevices(devices);
    const QPersistentModelIndex first(model.index(0));
    SignalLog log(model);
    devices.insert(1, targetsOf(u"c"_s).first().device);
    model.setDevices(devices);
    QCOMPARE(log.lines, QStringList{u"insert 1-1"_s});
    QCOMPARE(first.row(), 0);
    QCOMPARE(model.index(1).data(UnpairedDevicesModel::NameRole).toString(), u"c"_s);
}

QTEST_MAIN(TestRowListModel)
#include "tst_row_list_model.moc"
