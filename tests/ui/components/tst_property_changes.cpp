// A view model's properties each announce their own change, exactly when
// their value changes: an input that moves one property leaves the signals
// of the others quiet, and properties with a signal shared by several are
// left to the model.
#include <QObject>
#include <QStringList>
#include <QTest>

#include "app/ui/components/property_changes.h"

namespace vf {

// One input (the count) and two properties that follow it.
class CountSample : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString size READ size NOTIFY sizeChanged)
    Q_PROPERTY(bool even READ even NOTIFY evenChanged)
    // A signal that is not the property's own: not announced here.
    Q_PROPERTY(int total READ count NOTIFY inputsChanged)
  public:
    explicit CountSample(bool track) {
        if (track) {
            changes_.track();
        }
    }

    int count() const { return count_; }
    QString size() const {
        return count_ == 0 ? QStringLiteral("none")
                           : (count_ == 1 ? QStringLiteral("one") : QStringLiteral("many"));
    }
    bool even() const { return count_ % 2 == 0; }

    void setCount(int count) {
        count_ = count;
        changes_.notify();
    }
    // Changes the count and announces only the named properties.
    void setCountTelling(int count, std::initializer_list<const char*> names) {
        count_ = count;
        changes_.notify(names);
    }
    void tellAll() { changes_.notify(); }

    // The names of the properties announced, in order.
    QStringList announced;

  signals:
    void countChanged();
    void sizeChanged();
    void evenChanged();
    void inputsChanged();

  private:
    int count_ = 0;
    PropertyChanges changes_{this};
};

}  // namespace vf

using namespace vf;

namespace {

void record(CountSample& sample) {
    QObject::connect(&sample, &CountSample::countChanged, &sample,
                     [&sample] { sample.announced << QStringLiteral("count"); });
    QObject::connect(&sample, &CountSample::sizeChanged, &sample,
                     [&sample] { sample.announced << QStringLiteral("size"); });
    QObject::connect(&sample, &CountSample::evenChanged, &sample,
                     [&sample] { sample.announced << QStringLiteral("even"); });
    QObject::connect(&sample, &CountSample::inputsChanged, &sample,
                     [&sample] { sample.announced << QStringLiteral("inputs"); });
}

}  // namespace

class TestPropertyChanges : public QObject {
    Q_OBJECT
  private slots:
    void eachChangedPropertyIsAnnouncedOnce_data();
    void eachChangedPropertyIsAnnouncedOnce();
    void aModelThatNeverTrackedAnnouncesEverythingOnce();
    void namedPropertiesAloneAreReadAndTheRestLater();
};

void TestPropertyChanges::eachChangedPropertyIsAnnouncedOnce_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("announced");
    QTest::newRow("unchanged") << 0 << 0 << QStringList();
    QTest::newRow("all three") << 0 << 1
                               << QStringList{QStringLiteral("count"), QStringLiteral("size"),
                                              QStringLiteral("even")};
    QTest::newRow("parity stays") << 1 << 3
                                  << QStringList{QStringLiteral("count"), QStringLiteral("size")};
    QTest::newRow("size and parity stay") << 2 << 4 << QStringList{QStringLiteral("count")};
}

void TestPropertyChanges::eachChangedPropertyIsAnnouncedOnce() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, announced);
    CountSample sample(true);
    sample.setCount(from);
    record(sample);
    sample.setCount(to);
    QCOMPARE(sample.announced, announced);
    // Told once: the same state again announces nothing.
    sample.announced.clear();
    sample.setCount(to);
    QCOMPARE(sample.announced, QStringList());
}

void TestPropertyChanges::aModelThatNeverTrackedAnnouncesEverythingOnce() {
    CountSample sample(false);
    record(sample);
    sample.setCount(0);
    QCOMPARE(sample.announced, (QStringList{QStringLiteral("count"), QStringLiteral("size"),
                                            QStringLiteral("even")}));
    sample.announced.clear();
    sample.setCount(0);
    QCOMPARE(sample.announced, QStringList());
}

void TestPropertyChanges::namedPropertiesAloneAreReadAndTheRestLater() {
    CountSample sample(true);
    record(sample);
    sample.setCountTelling(1, {"count"});
    QCOMPARE(sample.announced, QStringList{QStringLiteral("count")});
    // The others still hold the values last announced, so a full pass
    // announces what changed for them since, and the count no more.
    sample.announced.clear();
    sample.tellAll();
    QCOMPARE(sample.announced, (QStringList{QStringLiteral("size"), QStringLiteral("even")}));
}

QTEST_MAIN(TestPropertyChanges)
#include "tst_property_changes.moc"
