/*
 * Tests the catalog parser and the placeholder substitution on small JSON snippets held in memory,
 * so no real catalog is involved. One test parses a valid snippet and inspects the resulting
 * texts, forms and section tree. The other two are table driven: Qt Test runs the function with
 * the _data suffix first and then calls its partner once per row. Most snippets go through a
 * helper that adds a valid header, which leaves the part under test as the only thing that varies.
 */
#include <QTest>

#include "app/i18n/catalog_data.h"

using namespace vf;

namespace {

// Wraps the texts in a complete header by plain concatenation, so both arguments must be JSON
// source. For example, file("{}", R"(["one"])") yields a file whose only defect is the missing
// other form.
QByteArray file(const char* texts, const char* forms = R"(["one", "other"])") {
    return QByteArray(R"({"locale": "xx", "languageName": "X", "pluralForms": )") + forms +
           R"(, "texts": )" + texts + "}";
}

}  // namespace

class TestCatalogParsing : public QObject {
    Q_OBJECT
  private slots:
    void parsesKindsAndSections();
    void rejectsBrokenFiles_data();
    void rejectsBrokenFiles();
    void substitution_data();
    void substitution();
};

// The snippet mixes root texts, a nested section and a plural. Both sections and plurals are JSON
// objects, so this also checks that the parser tells them apart.
void TestCatalogParsing::parsesKindsAndSections() {
    const auto data = parseCatalogData(file(R"({
        "appName": "Vistafold",
        "deviceTypeNames": ["a", "b"],
        "commonSection": {"ok": "OK", "childSection": {"pairedWith": "Paired with {name}"}},
        "recentSection": {"usedTimes": {"one": "Used {n} time", "other": "Used {n} times"}}
    })"));
    QCOMPARE(data->localeTag, QStringLiteral("xx"));
    QCOMPARE(data->languageName, QStringLiteral("X"));
    QCOMPARE(data->pluralForms, (QList<PluralForm>{PluralForm::one, PluralForm::other}));
    // The five are appName, deviceTypeNames, ok, pairedWith and usedTimes. Sections do not count
    // as texts, and nested texts are stored under their bare key, without the path.
    QCOMPARE(data->texts.size(), 5);
    // A text at the root has an empty section.
    QCOMPARE(data->texts[QStringLiteral("appName")].section, QString());
    QCOMPARE(data->texts[QStringLiteral("deviceTypeNames")].kind, CatalogTextKind::list);
    QCOMPARE(data->texts[QStringLiteral("deviceTypeNames")].items,
             (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    const CatalogText& paired = data->texts[QStringLiteral("pairedWith")];
    // The section is the full path from the root, joined with slashes.
    QCOMPARE(paired.section, QStringLiteral("commonSection/childSection"));
    QCOMPARE(paired.parameters, QSet<QString>{QStringLiteral("name")});
    const CatalogText& used = data->texts[QStringLiteral("usedTimes")];
    QCOMPARE(used.kind, CatalogTextKind::plural);
    QCOMPARE(*used.forms[PluralForm::one], QStringLiteral("Used {n} time"));
    QVERIFY(!used.forms.has(PluralForm::few));
    // A copy shares the forms until it changes one; the parsed text keeps its own.
    CatalogText copy = used;
    QCOMPARE(copy.forms, used.forms);
    copy.forms[PluralForm::few] = QStringLiteral("Used {n} times (few)");
    QVERIFY(!used.forms.has(PluralForm::few));
    QVERIFY(!(copy.forms == used.forms));
    // Asking a plain text for a plural form must work too and simply answer no.
    QVERIFY(!paired.forms.has(PluralForm::other));
    // The empty key stands for the root. Only direct children are listed, so childSection appears
    // under commonSection and not here.
    QCOMPARE(data->sectionChildren.value(QString()),
             (QStringList{QStringLiteral("commonSection"), QStringLiteral("recentSection")}));
    QCOMPARE(data->sectionChildren.value(QStringLiteral("commonSection")),
             QStringList{QStringLiteral("childSection")});
}

// Each row breaks one rule. The rows that lack a header field are written out in full because
// file() always supplies those fields.
void TestCatalogParsing::rejectsBrokenFiles_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not JSON") << QByteArray("{\"locale\": ");
    QTest::newRow("not an object") << QByteArray("[]");
    QTest::newRow("no locale") << QByteArray(
        R"({"languageName": "X", "pluralForms": ["other"], "texts": {}})");
    QTest::newRow("no languageName")
        << QByteArray(R"({"locale": "xx", "pluralForms": ["other"], "texts": {}})");
    QTest::newRow("no texts") << QByteArray(
        R"({"locale": "xx", "languageName": "X", "pluralForms": ["other"]})");
    QTest::newRow("forms without other") << file("{}", R"(["one"])");
    QTest::newRow("unknown form") << file("{}", R"(["one", "dual", "other"])");
    QTest::newRow("repeated form") << file("{}", R"(["other", "other"])");
    // A literal brace has to be doubled, so a single one on either side is an error and is not
    // taken as text.
    QTest::newRow("lone open brace") << file(R"({"a": "x { y"})");
    QTest::newRow("lone close brace") << file(R"({"a": "x } y"})");
    QTest::newRow("unclosed placeholder") << file(R"({"a": "x {name"})");
    QTest::newRow("plural without other") << file(R"({"a": {"one": "x"}})");
    // The valid other form is there on purpose: without it the row would already fail for the
    // missing form.
    QTest::newRow("plural with unknown form") << file(R"({"a": {"single": "x", "other": "y"}})");
    QTest::newRow("plural form not a string") << file(R"({"a": {"other": 1}})");
    QTest::newRow("number") << file(R"({"a": 3})");
    QTest::newRow("list of numbers") << file(R"({"a": [1, 2]})");
    QTest::newRow("section not an object") << file(R"({"commonSection": "x"})");
    // Texts are looked up by bare key, so a key must be unique across all sections, even when both
    // values are equal.
    QTest::newRow("key in two sections")
        << file(R"({"aSection": {"ok": "OK"}, "bSection": {"ok": "OK"}})");
    QTest::newRow("languageName among the texts") << file(R"({"languageName": "X"})");
}

void TestCatalogParsing::rejectsBrokenFiles() {
    QFETCH(QByteArray, json);
    // Another exception type, or none at all, fails the row.
    QVERIFY_THROWS_EXCEPTION(CatalogFormatError, parseCatalogData(json));
}

void TestCatalogParsing::substitution_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    // The value of name itself contains {n} and %1, and both must come out untouched. Replacing
    // name first and then n over the whole string would give "7 %1: error #7", so inserted values
    // must not be scanned again.
    QTest::newRow("both") << QStringLiteral("{name}: error #{n}")
                          << QStringLiteral("{n} %1: error #7");
    QTest::newRow("name first and last")
        << QStringLiteral("{name}{name}") << QStringLiteral("{n} %1{n} %1");
    // Doubled braces become single ones, and the n between them is not substituted.
    QTest::newRow("escaped braces") << QStringLiteral("{{n}} is {n}") << QStringLiteral("{n} is 7");
    // A placeholder without a value is kept as written, braces included, and does not stop the
    // later ones from being filled.
    QTest::newRow("unknown placeholder stays")
        << QStringLiteral("{count} of {n}") << QStringLiteral("{count} of 7");
    QTest::newRow("no placeholders")
        << QStringLiteral("Preparing photos…") << QStringLiteral("Preparing photos…");
}

void TestCatalogParsing::substitution() {
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    const QHash<QString, QString> values{{QStringLiteral("name"), QStringLiteral("{n} %1")},
                                         {QStringLiteral("n"), QStringLiteral("7")}};
    QCOMPARE(substituteParameters(pattern, values), expected);
}

QTEST_GUILESS_MAIN(TestCatalogParsing)
#include "tst_catalog_parsing.moc"
