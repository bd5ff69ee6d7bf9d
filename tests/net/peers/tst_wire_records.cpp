/*
 * Checks the JSON records that peers exchange, from raw text to typed record and back, along with
 * the parser's limits, the version test and the route addresses. A slot ending in _data fills a
 * table, and the slot of the same name runs once for each of its rows. Most rows are JSON text
 * that goes through parseJson and then a fromJson reader. The two stages refuse input differently:
 * parseJson returns an empty optional, while a reader throws RecordReadError, which the tests turn
 * into an expected value. The slots share no state, so their order does not matter.
 */
#include <QTest>

#include "app/net/peers/wire_records.h"
#include "tests/support/json_texts.h"

using namespace vf;

namespace {

// Keeps parser refusals apart from reader refusals. Text that parseJson turns down ends the whole
// program through qFatal, so a typing error in a row cannot pass as an expected "fail". The text
// therefore has to stay within the parser's own limits.
Json parsed(const char* text) {
    const auto json = parseJson(QByteArray(text));
    if (!json) {
        qFatal("test JSON does not parse: %s", text);
    }
    return *json;
}

// The description fields as one line, "-" for an absent field.
QString describe(const RegisterDto& d) {
    // An absent device type prints as "-", while a type that was present but not recognised prints
    // as "unknown", so the expected strings can tell the two apart. The port is tested for
    // presence and not for its value, so a port of 0 would print as "0".
    return d.alias + QLatin1Char('|') + d.deviceModel.value_or(QStringLiteral("-")) +
           QLatin1Char('|') + (d.deviceType ? deviceTypeName(*d.deviceType) : QStringLiteral("-")) +
           QLatin1Char('|') + d.fingerprint + QLatin1Char('|') +
           (d.port ? QString::number(*d.port) : QStringLiteral("-")) + QLatin1Char('|') + d.version;
}

// A complete description of a Linux device.
RegisterDto linuxDescription(const QString& alias, const QString& model,
                             const QString& fingerprint) {
    // Both optional fields besides the port are set, as is the port, so a comparison of two such
    // records covers a full description and the written JSON has no null in it.
    RegisterDto d;
    d.alias = alias;
    d.deviceModel = model;
    d.deviceType = DeviceType::Linux;
    d.fingerprint = fingerprint;
    d.port = 41287;
    d.version = kProtocolVersion;
    return d;
}

}  // namespace

// Qt Test finds the tests through the meta-object, which is why they are private slots. A data
// slot has to carry the name of its test plus _data, otherwise the test runs without a table and
// its QFETCH calls fail.
class TestWireRecords : public QObject {
    Q_OBJECT
  private slots:
    void registerDtoReader_data();
    void registerDtoReader();
    void pairAndNotifyReaders_data();
    void pairAndNotifyReaders();
    void deviceFromDescriptionPort_data();
    void deviceFromDescriptionPort();
    void deviceFromDescriptionType();
    void deviceFromPairedRecordUsesEditedName();
    void favoriteDeviceDefaultsAndBooleans();
    void recordsRoundTripInFieldOrder();
    void versionCompatibility_data();
    void versionCompatibility();
    void routeUrls();
    void parseRefusesDeepNesting_data();
    void parseRefusesDeepNesting();
    void parseRefusesManyKeysAndLongTexts_data();
    void parseRefusesManyKeysAndLongTexts();
    void parsedObjectsHoldEveryKey();
};

void TestWireRecords::registerDtoReader_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");  // describe(...), or "fail"

    // The values are streamed in the order in which the columns were added, and as QString,
    // because QFETCH asks for exactly that type.
    auto row = [](const char* name, const char* json, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(json) << QString::fromUtf8(expected);
    };
    row("complete",
        R"({"alias":"Den","deviceModel":"Linux","deviceType":"linux","fingerprint":"ab","port":41287,"version":"K10"})",
        "Den|Linux|linux|ab|41287|K10");
    row("only required", R"({"alias":"A","fingerprint":"f","version":"K10"})", "A|-|-|f|-|K10");
    // An explicit null in an optional field reads the same as a missing key, so the result equals
    // that of the row before, apart from the version.
    row("nulls are absent",
        R"({"alias":"A","deviceModel":null,"deviceType":null,"fingerprint":"f","port":null,"version":"K1"})",
        "A|-|-|f|-|K1");
    row("extra keys ignored", R"({"alias":"A","fingerprint":"f","version":"K10","x":[1],"y":{}})",
        "A|-|-|f|-|K10");
    // Text fields also accept scalars by their written form: the number 42 becomes the text "42",
    // and true becomes "true".
    row("alias number", R"({"alias":42,"fingerprint":"f","version":"K10"})", "42|-|-|f|-|K10");
    row("alias true", R"({"alias":true,"fingerprint":"f","version":"K10"})", "true|-|-|f|-|K10");
    row("port as digits", R"({"alias":"A","fingerprint":"f","port":"8443","version":"K10"})",
        "A|-|-|f|8443|K10");
    // A decimal port is rounded to the nearest whole number, not cut off: 41287.6 gives 41288,
    // where truncation would give 41287.
    row("port rounded", R"({"alias":"A","fingerprint":"f","port":41287.6,"version":"K10"})",
        "A|-|-|f|41288|K10");
    // Quoted numbers take the same rounding, so the text "41287.4" is read as a decimal first and
    // then gives 41287.
    row("port string rounded",
        R"({"alias":"A","fingerprint":"f","port":"41287.4","version":"K10"})", "A|-|-|f|41287|K10");
    // The reader does not check the range of a port. That happens later, in deviceFromRegisterDto,
    // which replaces 70000 or any other number outside 1 to 65535 by its default.
    row("port out of range still reads",
        R"({"alias":"A","fingerprint":"f","port":70000,"version":"K10"})", "A|-|-|f|70000|K10");
    // A port that is present but not numeric refuses the whole record. It is not treated as
    // absent, and a boolean is not taken for 0 or 1.
    row("port word", R"({"alias":"A","fingerprint":"f","port":"abc","version":"K10"})", "fail");
    row("port array", R"({"alias":"A","fingerprint":"f","port":[1],"version":"K10"})", "fail");
    row("port boolean", R"({"alias":"A","fingerprint":"f","port":true,"version":"K10"})", "fail");
    // The device type is more lenient than the other fields: a value with no match still yields a
    // record, with the type unknown.
    row("type unknown name",
        R"({"alias":"A","deviceType":"toaster","fingerprint":"f","version":"K10"})",
        "A|-|unknown|f|-|K10");
    // Type names are matched with their case, so "Linux" is not the same as "linux".
    row("type capitalised",
        R"({"alias":"A","deviceType":"Linux","fingerprint":"f","version":"K10"})",
        "A|-|unknown|f|-|K10");
    row("type number", R"({"alias":"A","deviceType":3,"fingerprint":"f","version":"K10"})",
        "A|-|unknown|f|-|K10");
    row("type thisDevice",
        R"({"alias":"A","deviceType":"thisDevice","fingerprint":"f","version":"K10"})",
        "A|-|thisDevice|f|-|K10");
    // The version, fingerprint and alias are required. Because null counts as absent, a null
    // version is refused just like a missing one.
    row("no version", R"({"alias":"A","fingerprint":"f"})", "fail");
    row("version null", R"({"alias":"A","fingerprint":"f","version":null})", "fail");
    row("no fingerprint", R"({"alias":"A","version":"K10"})", "fail");
    row("no alias", R"({"fingerprint":"f","version":"K10"})", "fail");
    row("not an object", R"(["alias"])", "fail");
    // Scalars are read by their text form; structures are no text.
    row("alias decimal", R"({"alias":1.5,"fingerprint":"f","version":"K10"})", "1.5|-|-|f|-|K10");
    row("alias false", R"({"alias":false,"fingerprint":"f","version":"K10"})", "false|-|-|f|-|K10");
    row("alias array", R"({"alias":["A"],"fingerprint":"f","version":"K10"})", "fail");
    row("alias object", R"({"alias":{"a":"A"},"fingerprint":"f","version":"K10"})", "fail");
    row("alias empty array", R"({"alias":[],"fingerprint":"f","version":"K10"})", "fail");
    // Being optional does not excuse a wrong kind of value: an array or object here refuses the
    // record instead of leaving the model empty.
    row("model array", R"({"alias":"A","deviceModel":["x"],"fingerprint":"f","version":"K10"})",
        "fail");
    row("model object", R"({"alias":"A","deviceModel":{},"fingerprint":"f","version":"K10"})",
        "fail");
    row("fingerprint array", R"({"alias":"A","fingerprint":["f"],"version":"K10"})", "fail");
    row("version object", R"({"alias":"A","fingerprint":"f","version":{"v":"K10"}})", "fail");
    // This is the exception to the rule that structures are refused, since any unmatched type
    // value maps to unknown, even an array that holds a valid name.
    row("type array still unknown",
        R"({"alias":"A","deviceType":["linux"],"fingerprint":"f","version":"K10"})",
        "A|-|unknown|f|-|K10");
}

void TestWireRecords::registerDtoReader() {
    QFETCH(QString, json);
    QFETCH(QString, expected);
    // The temporary from toUtf8() lives until the end of this statement, so the pointer stays
    // valid while parsed() reads it.
    const Json value = parsed(json.toUtf8().constData());
    try {
        // When a record is read although the row expects "fail", the comparison below reports the
        // described record against "fail". No separate flag is needed.
        const QString got = describe(RegisterDto::fromJson(value));
        QCOMPARE(got, expected);
    } catch (const RecordReadError&) {
        // Only a reader's refusal counts as "fail". An exception of another type leaves the test
        // and is reported as an error.
        QCOMPARE(QStringLiteral("fail"), expected);
    }
}

void TestWireRecords::pairAndNotifyReaders_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("reads");

    // The record column names the reader to use: "pair", "paired" or "notify". The JSON alone
    // would not tell the test which one is meant.
    auto row = [](const char* name, const char* record, const char* json, bool reads) {
        QTest::newRow(name) << QString::fromLatin1(record) << QString::fromUtf8(json) << reads;
    };
    row("pair", "pair", R"({"info":{"alias":"A","fingerprint":"f","version":"K10"},"pairId":"p"})",
        true);
    // The id follows the text rule of the description fields, so the number 7 is accepted.
    row("pair id number", "pair",
        R"({"info":{"alias":"A","fingerprint":"f","version":"K10"},"pairId":7})", true);
    // The nested description is read with its own required fields, so a gap inside info refuses
    // the whole pair record.
    row("pair info without fingerprint", "pair",
        R"({"info":{"alias":"A","version":"K10"},"pairId":"p"})", false);
    // A description has to be a real object. JSON packed into a text is not parsed a second time.
    row("pair info as text", "pair", R"({"info":"{}","pairId":"p"})", false);
    row("pair without id", "pair", R"({"info":{"alias":"A","fingerprint":"f","version":"K10"}})",
        false);
    row("notify", "notify", R"({"pairId":"p","code":3,"text":"hi","more":1})", true);
    // Digits in quotes are accepted for the code as they are for a port, while a word is refused
    // below.
    row("notify code as digits", "notify", R"({"pairId":"p","code":"12"})", true);
    row("notify without code", "notify", R"({"pairId":"p"})", false);
    row("notify code word", "notify", R"({"pairId":"p","code":"x"})", false);
    row("pair id array", "pair",
        R"({"info":{"alias":"A","fingerprint":"f","version":"K10"},"pairId":["p"]})", false);
    row("pair info alias object", "pair",
        R"({"info":{"alias":{},"fingerprint":"f","version":"K10"},"pairId":"p"})", false);
    row("notify text array", "notify", R"({"pairId":"p","code":3,"text":["hi"]})", false);
    row("notify text object", "notify", R"({"pairId":"p","code":3,"text":{"t":"hi"}})", false);
    row("notify text number", "notify", R"({"pairId":"p","code":3,"text":5})", true);
    // The object is left open on purpose: it holds the required fields, and each row appends its
    // rest with the closing brace. For example, the rest ,"deviceModel":7} adds one optional
    // field, and a lone } adds none.
    const char* paired =
        R"({"id":"i","fingerprint":"f","ip":"1.2.3.4","port":1,"alias":"A","deviceType":"ios")";
    auto pairedRow = [&](const char* name, const char* rest, bool reads) {
        QTest::newRow(name) << QStringLiteral("paired")
                            << QString::fromUtf8(paired) + QString::fromUtf8(rest) << reads;
    };
    pairedRow("paired device", "}", true);
    pairedRow("paired model number", R"(,"deviceModel":7})", true);
    pairedRow("paired edited alias array", R"(,"editedAlias":["Den"]})", false);
    pairedRow("paired model object", R"(,"deviceModel":{"m":1}})", false);
    pairedRow("paired pair id array", R"(,"pairId":[]})", false);
}

void TestWireRecords::pairAndNotifyReaders() {
    QFETCH(QString, record);
    QFETCH(QString, json);
    QFETCH(bool, reads);
    const Json value = parsed(json.toUtf8().constData());
    // Stays true unless the chosen reader throws. The comparison comes after the try block, so
    // rows that expect a refusal and rows that expect a record end in the same check.
    bool didRead = true;
    try {
        if (record == QStringLiteral("pair")) {
            PairDto::fromJson(value);
        } else if (record == QStringLiteral("paired")) {
            FavoriteDevice::fromJson(value);
        } else {
            // Any name other than the two above ends up here, so a further kind of record needs a
            // branch of its own, or its rows would be read as notifications.
            NotifyDto::fromJson(value);
        }
    } catch (const RecordReadError&) {
        didRead = false;
    }
    QCOMPARE(didRead, reads);
}

void TestWireRecords::deviceFromDescriptionPort_data() {
    QTest::addColumn<QVariant>("described");  // invalid: no port
    QTest::addColumn<int>("expected");
    // The rows sit on both sides of the limits: 1 and 65535 are kept, while 0, 65536 and negative
    // numbers give way to the default of 9000, as does a missing port.
    QTest::newRow("0") << QVariant(qint64(0)) << 9000;
    QTest::newRow("65536") << QVariant(qint64(65536)) << 9000;
    QTest::newRow("-5") << QVariant(qint64(-5)) << 9000;
    QTest::newRow("65535") << QVariant(qint64(65535)) << 65535;
    QTest::newRow("1") << QVariant(qint64(1)) << 1;
    QTest::newRow("none") << QVariant() << 9000;
}

void TestWireRecords::deviceFromDescriptionPort() {
    QFETCH(QVariant, described);
    QFETCH(int, expected);
    RegisterDto d;
    d.alias = QStringLiteral("A");
    // Mixed case makes a change of case visible in the last check.
    d.fingerprint = QStringLiteral("AbC");
    d.version = kProtocolVersion;
    // An invalid QVariant stands for a description without a port, so d.port then stays empty
    // instead of becoming 0.
    if (described.isValid()) {
        d.port = described.toLongLong();
    }
    // The description carries no address of its own, so the address is passed in, together with
    // the port to use when the described one is missing or out of range.
    const Device device = deviceFromRegisterDto(d, QStringLiteral("10.0.0.5"), 9000);
    QCOMPARE(device.port, expected);
    QCOMPARE(device.ip, QStringLiteral("10.0.0.5"));
    QCOMPARE(device.fingerprint, QStringLiteral("AbC"));  // as received
}

void TestWireRecords::deviceFromDescriptionType() {
    RegisterDto d =
        RegisterDto::fromJson(parsed(R"({"alias":"A","fingerprint":"f","version":"K10"})"));
    // The description can lack a type but a device always has one, so a missing type turns into
    // Unknown.
    QCOMPARE(deviceFromRegisterDto(d, QStringLiteral("1.2.3.4"), 1).deviceType,
             DeviceType::Unknown);
    d.deviceType = DeviceType::Mac;
    d.deviceModel = QStringLiteral("Mac mini");
    const Device device = deviceFromRegisterDto(d, QStringLiteral("1.2.3.4"), 1);
    QCOMPARE(device.deviceType, DeviceType::Mac);
    // The expected text is wrapped so that both sides have the optional type of the field.
    QCOMPARE(device.deviceModel, std::optional<QString>(QStringLiteral("Mac mini")));
}

void TestWireRecords::deviceFromPairedRecordUsesEditedName() {
    FavoriteDevice f;
    f.id = QStringLiteral("id");
    f.fingerprint = QStringLiteral("fp");
    // This stored address differs from the one passed below, which shows that the passed address
    // wins while the port is taken from the record.
    f.ip = QStringLiteral("10.0.0.1");
    f.port = 5000;
    f.alias = QStringLiteral("Kitchen");
    f.deviceType = DeviceType::Android;
    QCOMPARE(deviceFromPairedRecord(f, QStringLiteral("10.0.0.9")).alias,
             QStringLiteral("Kitchen"));
    // From here on the edited name replaces the alias. Without one, as just checked, the alias is
    // used.
    f.editedAlias = QStringLiteral("Tablet");
    const Device d = deviceFromPairedRecord(f, QStringLiteral("10.0.0.9"));
    QCOMPARE(d.alias, QStringLiteral("Tablet"));
    QCOMPARE(d.ip, QStringLiteral("10.0.0.9"));
    QCOMPARE(d.port, 5000);
    QCOMPARE(d.deviceType, DeviceType::Android);
}

void TestWireRecords::favoriteDeviceDefaultsAndBooleans() {
    // The text lacks its closing brace so that read() can append further fields. The port is given
    // as digits in quotes to cover that form in this record too.
    const char* base =
        R"({"id":"i","fingerprint":"f","ip":"1.2.3.4","port":"41287","alias":"A","deviceType":"ios")";
    auto read = [&](const char* rest) {
        return FavoriteDevice::fromJson(parsed((QByteArray(base) + rest).constData()));
    };
    // With none of the flags present, both show permissions are on and the device is not hidden.
    // Changing these defaults would alter what older records without the keys mean.
    const FavoriteDevice plain = read("}");
    QCOMPARE(plain.allowStartShow, true);
    QCOMPARE(plain.allowControlShow, true);
    QCOMPARE(plain.hideDevice, false);
    QVERIFY(!plain.pairId);
    QCOMPARE(plain.port, 41287);
    // Covers the forms a flag can take besides a JSON boolean: the number 0 is false, and a text
    // is compared with "true".
    const FavoriteDevice flags =
        read(R"(,"allowStartShow":0,"allowControlShow":"yes","hideDevice":"true","pairId":null})");
    QCOMPARE(flags.allowStartShow, false);
    QCOMPARE(flags.allowControlShow, false);  // only the text "true" is true
    QCOMPARE(flags.hideDevice, true);
    // Any number other than 0 is true, including a decimal.
    QCOMPARE(read(R"(,"hideDevice":2.5})").hideDevice, true);
    // The device type is required in a paired-device record.
    QVERIFY_THROWS_EXCEPTION(RecordReadError,
                             FavoriteDevice::fromJson(parsed(
                                 R"({"id":"i","fingerprint":"f","ip":"x","port":1,"alias":"A"})")));
}

void TestWireRecords::recordsRoundTripInFieldOrder() {
    const RegisterDto d =
        linuxDescription(QStringLiteral("Den"), QStringLiteral("Linux"), QStringLiteral("ab"));
    // Comparing the written text and not the parsed values pins the order of the keys as well,
    // which a comparison of records would miss.
    QCOMPARE(
        QString::fromUtf8(jsonBytes(d.toJson())),
        QStringLiteral(
            R"({"alias":"Den","deviceModel":"Linux","deviceType":"linux","fingerprint":"ab","port":41287,"version":"K10"})"));
    QCOMPARE(RegisterDto::fromJson(d.toJson()), d);
    // The id has a leading zero, which would be lost if it were turned into a number on the way.
    const PairDto pair{d, QStringLiteral("0123")};
    QCOMPARE(PairDto::fromJson(pair.toJson()), pair);
    // An absent text is written as null and its key is kept. The readers take null as absent, so
    // nothing is lost on the way back.
    const NotifyDto notify{QStringLiteral("p"), 7, std::nullopt};
    QCOMPARE(QString::fromUtf8(jsonBytes(notify.toJson())),
             QStringLiteral(R"({"pairId":"p","code":7,"text":null})"));
    // The model is left empty here to cover an absent optional field in the round trip.
    const Device device{QStringLiteral("10.0.0.2"), 41287,        QStringLiteral("ab"),
                        QStringLiteral("Den"),      std::nullopt, DeviceType::Windows};
    QCOMPARE(Device::fromJson(device.toJson()), device);
    FavoriteDevice f;
    f.id = QStringLiteral("i");
    f.fingerprint = QStringLiteral("f");
    f.ip = QStringLiteral("1.2.3.4");
    f.port = 2;
    f.alias = QStringLiteral("A");
    f.editedAlias = QStringLiteral("B");
    // Set against its default of false, so a flag that was dropped in writing or reading would
    // make the records differ. The pair id stays unset and has to come back unset.
    f.hideDevice = true;
    QCOMPARE(FavoriteDevice::fromJson(f.toJson()), f);
}

void TestWireRecords::versionCompatibility_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("compatible");
    QTest::newRow("K10") << QStringLiteral("K10") << true;
    // Only the leading capital K decides. The number after it is not compared, so K99 and even a
    // bare K are compatible, whereas a small k is not.
    QTest::newRow("K99") << QStringLiteral("K99") << true;
    QTest::newRow("K") << QStringLiteral("K") << true;
    QTest::newRow("k10") << QStringLiteral("k10") << false;
    QTest::newRow("L10") << QStringLiteral("L10") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestWireRecords::versionCompatibility() {
    QFETCH(QString, version);
    QFETCH(bool, compatible);
    QCOMPARE(isCompatibleVersion(version), compatible);
}

void TestWireRecords::routeUrls() {
    QCOMPARE(apiRouteUrl(ApiRoute::info, QStringLiteral("192.168.1.20"), 41287),
             QStringLiteral("https://192.168.1.20:41287/tarnwell/lumora/info"));
    QCOMPARE(apiRouteUrl(ApiRoute::show, QStringLiteral("127.0.0.1"), 8),
             QStringLiteral("https://127.0.0.1:8/tarnwell/lumora/show"));
    const Device d{
        QStringLiteral("10.1.1.1"), 5, QStringLiteral("f"), QStringLiteral("A"), std::nullopt,
        DeviceType::Linux};
    QCOMPARE(deviceApiRouteUrl(ApiRoute::pair, d),
             QStringLiteral("https://10.1.1.1:5/tarnwell/lumora/pair"));
    QCOMPARE(deviceApiRouteUrl(ApiRoute::hello, d),
             QStringLiteral("https://10.1.1.1:5/tarnwell/lumora/hello"));
    // The text form of a route is its qualified name and not its path.
    QCOMPARE(apiRouteToString(ApiRoute::hello), QStringLiteral("ApiRoute.hello"));
}

namespace {

// Repeats the opening and closing parts depth times around inner, so nested(2, "[", "1", "]")
// gives [[1]]. The depth counts repeats, so an opening part with two brackets yields two levels
// for each.
QByteArray nested(int depth, const QByteArray& open, const QByteArray& inner,
                  const QByteArray& close) {
    return open.repeated(depth) + inner + close.repeated(depth);
}

}  // namespace

void TestWireRecords::parseRefusesDeepNesting_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("parses");
    // The limit is 64 levels, for arrays and objects alike, and each kind is tried at the limit
    // and one above it.
    QTest::newRow("arrays 64 deep") << nested(64, "[", "1", "]") << true;
    QTest::newRow("arrays 65 deep") << nested(65, "[", "1", "]") << false;
    QTest::newRow("objects 64 deep") << nested(64, R"({"a":)", "1", "}") << true;
    QTest::newRow("objects 65 deep") << nested(65, R"({"a":)", "1", "}") << false;
    // Each repeat opens an object and an array, which makes 120,000 levels.
    QTest::newRow("60,000 deep") << nested(60000, R"({"a":[)", "1", "]}") << false;
    // This text is also incomplete, so it is refused in any case. What matters is that the parser
    // returns at all, without running out of stack on the way.
    QTest::newRow("60,000 deep, never closed") << QByteArray(60000, '[') << false;
    QTest::newRow("brackets in a text do not count")
        << R"({"alias":")" + QByteArray(1000, '[') + R"("})" << true;
    // The text starts with an escaped quote and ends with an escaped backslash before its real
    // closing quote. Taking the first quote for the end would count the 1,000 braces as levels.
    QTest::newRow("escaped quote keeps the text open")
        << R"({"alias":"\")" + QByteArray(1000, '{') + R"(\\"})" << true;
    // Holds 5,001 small arrays side by side, yet never goes deeper than two levels, so a level has
    // to be given back when its bracket closes.
    QTest::newRow("wide is not deep") << "[" + QByteArray("[1],").repeated(5000) + "[1]]" << true;
}

void TestWireRecords::parseRefusesDeepNesting() {
    QFETCH(QByteArray, text);
    QFETCH(bool, parses);
    QCOMPARE(parseJson(text).has_value(), parses);
    // The overload for QString has to keep the same limits as the one for bytes.
    QCOMPARE(parseJson(QString::fromUtf8(text)).has_value(), parses);
}

namespace {

using test::objectOfKeys;

// The count covers only the characters between the quotes. The document is 12 bytes longer, so
// textOf(65536) has 65,548 bytes and shows that the limit applies to a single text.
QByteArray textOf(qsizetype bytes) {
    return R"({"alias":")" + QByteArray(bytes, 'a') + R"("})";
}

}  // namespace

void TestWireRecords::parseRefusesManyKeysAndLongTexts_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("parses");
    QTest::newRow("4,096 keys") << objectOfKeys(4096) << true;
    QTest::newRow("4,097 keys") << objectOfKeys(4097) << false;
    QTest::newRow("100,000 keys") << objectOfKeys(100000) << false;
    // The limit of 4,096 keys holds for the whole document: 4,096 objects plus a last one, with
    // one key each, exceed it.
    QTest::newRow("4,097 keys over many objects")
        << "[" + QByteArray(R"({"a":1},)").repeated(4096) + R"({"a":1}])" << false;
    // Keys are counted as they appear, so repeats add up although the parsed object would hold
    // only one.
    QTest::newRow("the same key 4,097 times")
        << "{" + QByteArray(R"("a":1,)").repeated(4096) + R"("a":2})" << false;
    // With 60,000 colons the text stays under its own limit of 65,536 bytes, so only a wrong key
    // count could refuse it.
    QTest::newRow("colons in a text are no keys")
        << R"({"alias":")" + QByteArray(60000, ':') + R"("})" << true;
    QTest::newRow("colons after an escaped quote are in the text")
        << R"({"alias":"\")" + QByteArray(60000, ':') + R"("})" << true;
    // Here the backslash is the escaped character, so the quote after it closes the text. The keys
    // are alias, 4,096 times a, and b, which makes 4,098.
    QTest::newRow("colons after an escaped backslash count")
        << R"({"alias":"\\",)" + QByteArray(R"("a":1,)").repeated(4096) + R"("b":1})" << false;
    QTest::newRow("a text of 65,536 bytes") << textOf(65536) << true;
    QTest::newRow("a text of 65,537 bytes") << textOf(65537) << false;
    QTest::newRow("a key of 65,537 bytes") << R"({")" + QByteArray(65537, 'k') + R"(":1})" << false;
    // An escape takes six bytes as written, so 10,922 of them make 65,532 bytes, just under the
    // limit.
    QTest::newRow("escapes within the limit")
        << R"({"alias":")" + QByteArray(R"(\u00e9)").repeated(10922) + R"("})" << true;
    // One more escape gives 65,538 bytes and is refused, although the decoded text would be much
    // shorter.
    QTest::newRow("escapes count as written")
        << R"({"alias":")" + QByteArray(R"(\u00e9)").repeated(10923) + R"("})" << false;
    QTest::newRow("a long text never closed") << R"({"alias":")" + QByteArray(70000, 'a') << false;
}

void TestWireRecords::parseRefusesManyKeysAndLongTexts() {
    QFETCH(QByteArray, text);
    QFETCH(bool, parses);
    QCOMPARE(parseJson(text).has_value(), parses);
}

// The parse keeps every key with its value, the last of a repeated key, and
// integers apart from decimals; the records read from it are the same.
void TestWireRecords::parsedObjectsHoldEveryKey() {
    // The keys are out of alphabetical order, one is repeated, one is null and one number is a
    // whole decimal, so a single text covers these cases.
    const std::optional<Json> json = parseJson(
        QByteArray(R"({"z":1,"a":{"y":2.0,"b":[3,{"c":"d"}]},"m":"first","m":"second","n":null})"));
    QVERIFY(json);
    // The repeated key counts once and the null one counts too: z, a, m and n.
    QCOMPARE(int(json->size()), 4);
    QVERIFY(jsonValueOf(*json, "z") == Json(1));
    QVERIFY(jsonValueOf(*json, "z").is_number_integer());
    QVERIFY(jsonValueOf(jsonValueOf(*json, "a"), "y").is_number_float());
    // The parsed object sorts its keys, so b comes before y although the text has y first. Field
    // order thus comes from toJson() and not from the parse.
    QCOMPARE(jsonValueOf(*json, "a").dump(), std::string(R"({"b":[3,{"c":"d"}],"y":2.0})"));
    QCOMPARE(jsonText(jsonValueOf(*json, "m")), QStringLiteral("second"));
    QVERIFY(json->contains("n"));

    const RegisterDto dto =
        linuxDescription(QStringLiteral("Kitchen"), QStringLiteral("Desk"),
                         QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
    const std::optional<Json> read = parseJson(jsonBytes(dto.toJson()));
    QVERIFY(read);
    QCOMPARE(RegisterDto::fromJson(*read), dto);
    // Written again, the record has its keys in field order.
    QCOMPARE(jsonBytes(RegisterDto::fromJson(*read).toJson()), jsonBytes(dto.toJson()));
}

// Runs with a core application only, so no display is needed. The moc file below has to be
// included because the test class is declared in this source file.
QTEST_GUILESS_MAIN(TestWireRecords)
#include "tst_wire_records.moc"
