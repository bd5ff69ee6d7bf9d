#include <QTest>

#include "app/session/session_wire.h"

using namespace vf;

namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

// The reader's failure text, or an empty text when it read.
QString displayStateError(const Json& object, qsizetype n) {
    try {
        displayStateFromJson(object, n);
        return {};
    } catch (const WireFormatError& e) {
        return e.message();
    } catch (const WireTypeError&) {
        return QStringLiteral("type");
    }
}

QString presentationError(const Json& object) {
    try {
        presentationFromJson(object);
        return {};
    } catch (const WireFormatError& e) {
        return e.message();
    }
}

}  // namespace

class TestDisplayStateWire : public QObject {
    Q_OBJECT
  private slots:
    void readerDefaults();
    void shuffleOrderRules_data();
    void shuffleOrderRules();
    void shuffleOffIgnoresOrder();
    void lenientAndStrictKeys_data();
    void lenientAndStrictKeys();
    void writerOrderAndRoundTrip();
    void presentationRules_data();
    void presentationRules();
    void presentationReadsAndWrites();
};

void TestDisplayStateWire::readerDefaults() {
    const GalleryDisplayState s = displayStateFromJson(Json::object(), 4);
    QCOMPARE(s.currentIndex, 0);
    QCOMPARE(s.playing, false);
    QCOMPARE(s.intervalSeconds, 5);
    QCOMPARE(s.loop, true);
    QCOMPARE(s.transitionType, SlideshowTransitionType::slide);
    QCOMPARE(s.fullscreen, false);
    QCOMPARE(s.revision, qint64(0));
    QCOMPARE(s.shuffle, false);
    QVERIFY(s.shuffleOrder.isEmpty());
    QCOMPARE(s.orderRevision, qint64(0));
    // Null is the same as absent.
    QCOMPARE(
        displayStateFromJson(parse(R"({"currentIndex":null,"playing":null,"intervalSeconds":null,
        "loop":null,"transitionType":null,"fullscreen":null,"revision":null,"shuffle":null,
        "orderRevision":null})"),
                             4),
        s);
}

void TestDisplayStateWire::shuffleOrderRules_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("error");
    QTest::newRow("valid") << QStringLiteral("[2,0,1]") << 3 << QString();
    QTest::newRow("repeat") << QStringLiteral("[0,0,2]") << 3 << kInvalidShuffleOrder;
    QTest::newRow("out of range") << QStringLiteral("[0,1,3]") << 3 << kInvalidShuffleOrder;
    QTest::newRow("negative") << QStringLiteral("[0,-1,2]") << 3 << kInvalidShuffleOrder;
    QTest::newRow("decimal one") << QStringLiteral("[1.0,0,2]") << 3 << kInvalidShuffleOrder;
    QTest::newRow("text") << QStringLiteral(R"(["1",0,2])") << 3 << kInvalidShuffleOrder;
    QTest::newRow("length 1") << QStringLiteral("[0]") << 1 << kInvalidShuffleOrderLength;
    QTest::newRow("shorter than n") << QStringLiteral("[1,0]") << 3 << kInvalidShuffleOrderLength;
    QTest::newRow("longer than n") << QStringLiteral("[1,0,2]") << 2 << kInvalidShuffleOrderLength;
    QTest::newRow("missing") << QString() << 3 << kInvalidShuffleOrderLength;
    QTest::newRow("not a list") << QStringLiteral(R"({"0":1})") << 3 << kInvalidShuffleOrderLength;
}

void TestDisplayStateWire::shuffleOrderRules() {
    QFETCH(QString, order);
    QFETCH(int, n);
    QFETCH(QString, error);
    Json object = parse(R"({"shuffle":true,"currentIndex":1})");
    if (!order.isEmpty()) {
        object["shuffleOrder"] = Json::parse(order.toStdString());
    }
    QCOMPARE(displayStateError(object, n), error);
    if (error.isEmpty()) {
        const auto s = displayStateFromJson(object, n);
        QVERIFY(s.shuffle);
        QCOMPARE(s.shuffleOrder, (QList<int>{2, 0, 1}));
    }
}

void TestDisplayStateWire::shuffleOffIgnoresOrder() {
    // Even a broken order is not looked at while shuffle is off, and
    // anything but exactly true is off.
    for (const char* text :
         {R"({"shuffle":false,"shuffleOrder":[0,0,7]})",
          R"({"shuffle":"true","shuffleOrder":[1,0]})", R"({"shuffle":1,"shuffleOrder":[1,0]})"}) {
        const auto s = displayStateFromJson(parse(text), 2);
        QVERIFY(!s.shuffle);
        QVERIFY(s.shuffleOrder.isEmpty());
        QVERIFY(!displayStateToJson(s).contains("shuffleOrder"));
    }
}

void TestDisplayStateWire::lenientAndStrictKeys_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("error");  // "type", or empty when it reads
    QTest::newRow("unknown transition")
        << QStringLiteral(R"({"transitionType":"spin"})") << QString();
    QTest::newRow("decimals truncate")
        << QStringLiteral(R"({"currentIndex":2.9,"revision":7.5})") << QString();
    QTest::newRow("index beyond items")
        << QStringLiteral(R"({"currentIndex":1000000000})") << QString();
    QTest::newRow("interval unchecked") << QStringLiteral(R"({"intervalSeconds":1})") << QString();
    QTest::newRow("text index") << QStringLiteral(R"({"currentIndex":"2"})")
                                << QStringLiteral("type");
    QTest::newRow("number for bool")
        << QStringLiteral(R"({"playing":1})") << QStringLiteral("type");
    QTest::newRow("number transition")
        << QStringLiteral(R"({"transitionType":3})") << QStringLiteral("type");
    QTest::newRow("not an object") << QStringLiteral("[1,2]") << QStringLiteral("type");
}

void TestDisplayStateWire::lenientAndStrictKeys() {
    QFETCH(QString, json);
    QFETCH(QString, error);
    QCOMPARE(displayStateError(Json::parse(json.toStdString()), 3), error);
}

void TestDisplayStateWire::writerOrderAndRoundTrip() {
    GalleryDisplayState s;
    s.currentIndex = 2;
    s.playing = true;
    s.intervalSeconds = 12;
    s.loop = false;
    s.transitionType = SlideshowTransitionType::wipe;
    s.fullscreen = true;
    s.revision = 41;
    s.shuffle = true;
    s.shuffleOrder = {3, 1, 0, 2};
    s.orderRevision = 3;
    const Json j = displayStateToJson(s);
    QCOMPARE(
        QString::fromStdString(j.dump()),
        QStringLiteral(R"({"currentIndex":2,"playing":true,"intervalSeconds":12,"loop":false,)"
                       R"("transitionType":"wipe","fullscreen":true,"revision":41,"shuffle":true,)"
                       R"("shuffleOrder":[3,1,0,2],"orderRevision":3})"));
    QCOMPARE(displayStateFromJson(j, 4), s);

    const auto decimal = displayStateFromJson(parse(R"({"currentIndex":2.9,"revision":7.5})"), 3);
    QCOMPARE(decimal.currentIndex, 2);
    QCOMPARE(decimal.revision, qint64(7));
}

void TestDisplayStateWire::presentationRules_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("error");
    const QString base = QStringLiteral(
        R"({"autoplay":true,"intervalSeconds":%1,"transitionType":%2,"loop":true,%3"fullscreen":false})");
    const auto with = [&](const char* interval, const char* transition = "\"fade\"",
                          const char* shuffle = "\"shuffle\":true,") {
        return base.arg(QLatin1String(interval), QLatin1String(transition), QLatin1String(shuffle));
    };
    QTest::newRow("valid") << with("5") << QString();
    QTest::newRow("5.0") << with("5.0") << QString();
    QTest::newRow("2") << with("2") << kInvalidInitialPresentation;
    QTest::newRow("61") << with("61") << kInvalidInitialPresentation;
    QTest::newRow("4.5") << with("4.5") << kInvalidInitialPresentation;
    QTest::newRow("text 5") << with("\"5\"") << kInvalidInitialPresentation;
    QTest::newRow("unknown transition")
        << with("5", "\"spin\"") << kInvalidInitialPresentationTransition;
    QTest::newRow("number transition") << with("5", "1") << kInvalidInitialPresentation;
    QTest::newRow("no shuffle") << with("5", "\"fade\"", "") << QString();
    QTest::newRow("null shuffle") << with("5", "\"fade\"", "\"shuffle\":null,") << QString();
    QTest::newRow("text shuffle") << with("5", "\"fade\"", "\"shuffle\":\"yes\",")
                                  << kInvalidInitialPresentation;
    QTest::newRow("no fullscreen")
        << QStringLiteral(
               R"({"autoplay":true,"intervalSeconds":5,"transitionType":"fade","loop":true})")
        << kInvalidInitialPresentation;
    QTest::newRow("not an object") << QStringLiteral("true") << kInvalidInitialPresentation;
}

void TestDisplayStateWire::presentationRules() {
    QFETCH(QString, json);
    QFETCH(QString, error);
    QCOMPARE(presentationError(Json::parse(json.toStdString())), error);
}

void TestDisplayStateWire::presentationReadsAndWrites() {
    const auto p = presentationFromJson(parse(
        R"({"autoplay":false,"intervalSeconds":5.0,"transitionType":"zoom","loop":false,"fullscreen":true})"));
    QCOMPARE(p.intervalSeconds, 5);
    QCOMPARE(p.shuffle, false);
    QCOMPARE(p.autoplay, false);
    QCOMPARE(p.transitionType, SlideshowTransitionType::zoom);
    QCOMPARE(p.fullscreen, true);

    const GalleryPresentation q{true, 60, SlideshowTransitionType::none, true, true, false};
    const Json j = presentationToJson(q);
    QCOMPARE(QString::fromStdString(j.dump()),
             QStringLiteral(R"({"autoplay":true,"intervalSeconds":60,"transitionType":"none",)"
                            R"("loop":true,"shuffle":true,"fullscreen":false})"));
    QCOMPARE(presentationFromJson(j), q);
}

QTEST_GUILESS_MAIN(TestDisplayStateWire)
#include "tst_display_state_wire.moc"
