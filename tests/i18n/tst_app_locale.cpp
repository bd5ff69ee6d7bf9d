#include <QTest>

#include "app/i18n/app_locale.h"
#include "app/i18n/device_locales.h"

using namespace vf;

Q_DECLARE_METATYPE(vf::AppLocale)

class TestAppLocale : public QObject {
    Q_OBJECT
  private slots:
    void codesAndForms();
    void platformLocales();
    void parseTag_data();
    void parseTag();
    void everyStoredTagLeadsBack();
    void chineseScores_data();
    void chineseScores();
    void deviceLocale_data();
    void deviceLocale();
};

void TestAppLocale::codesAndForms() {
    const QStringList shortCodes{
        QStringLiteral("EN"), QStringLiteral("AR"), QStringLiteral("CS"), QStringLiteral("DE"),
        QStringLiteral("EL"), QStringLiteral("ES"), QStringLiteral("FI"), QStringLiteral("FR"),
        QStringLiteral("ID"), QStringLiteral("IT"), QStringLiteral("JA"), QStringLiteral("KO"),
        QStringLiteral("NL"), QStringLiteral("PL"), QStringLiteral("PT"), QStringLiteral("RO"),
        QStringLiteral("RU"), QStringLiteral("SV"), QStringLiteral("TR"), QStringLiteral("UK"),
        QStringLiteral("ZH"), QStringLiteral("ZH")};
    QCOMPARE(allAppLocales().size(), 22);
    for (int i = 0; i < kAppLocaleCount; ++i) {
        QCOMPARE(localeShortCode(allAppLocales()[i]), shortCodes[i]);
    }
    QCOMPARE(appLocaleToString(AppLocale::zhHans), QStringLiteral("AppLocale.zhHans"));
    QCOMPARE(appLocaleTag(AppLocale::zhHant), QStringLiteral("zh-Hant"));
    QCOMPARE(appLocaleTag(AppLocale::de), QStringLiteral("de"));
}

void TestAppLocale::platformLocales() {
    const QList<QLocale> locales = supportedLocales();
    QCOMPARE(locales.size(), 22);
    QCOMPARE(locales[0].language(), QLocale::English);
    QCOMPARE(locales[3].language(), QLocale::German);
    QCOMPARE(locales[20].language(), QLocale::Chinese);
    QCOMPARE(locales[20].script(), QLocale::SimplifiedHanScript);
    QCOMPARE(locales[21].language(), QLocale::Chinese);
    QCOMPARE(locales[21].script(), QLocale::TraditionalHanScript);
    QCOMPARE(toPlatformLocale(AppLocale::id).language(), QLocale::Indonesian);
}

void TestAppLocale::parseTag_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<AppLocale>("expected");
    QTest::newRow("de-DE") << QStringLiteral("de-DE") << AppLocale::de;
    QTest::newRow("de") << QStringLiteral("de") << AppLocale::de;
    QTest::newRow("pt-BR") << QStringLiteral("pt-BR") << AppLocale::pt;
    QTest::newRow("en-GB") << QStringLiteral("en-GB") << AppLocale::en;
    QTest::newRow("zh-Hant-TW") << QStringLiteral("zh-Hant-TW") << AppLocale::zhHant;
    QTest::newRow("zh-Hant") << QStringLiteral("zh-Hant") << AppLocale::zhHant;
    QTest::newRow("zh-Hans-CN") << QStringLiteral("zh-Hans-CN") << AppLocale::zhHans;
    QTest::newRow("zh") << QStringLiteral("zh") << AppLocale::zhHans;
    QTest::newRow("zh-CN") << QStringLiteral("zh-CN") << AppLocale::zhHans;
    QTest::newRow("zh-TW without script") << QStringLiteral("zh-TW") << AppLocale::zhHans;
    QTest::newRow("zh-hant: script case differs") << QStringLiteral("zh-hant") << AppLocale::zhHans;
    QTest::newRow("de_DE") << QStringLiteral("de_DE") << AppLocale::de;
    QTest::newRow("de-de: lower-case country") << QStringLiteral("de-de") << AppLocale::en;
    QTest::newRow("DE: upper-case language") << QStringLiteral("DE") << AppLocale::en;
    QTest::newRow("sr-Latn-RS") << QStringLiteral("sr-Latn-RS") << AppLocale::en;
    QTest::newRow("nb") << QStringLiteral("nb") << AppLocale::en;
    QTest::newRow("empty") << QString() << AppLocale::en;
    QTest::newRow("numeric region") << QStringLiteral("es-419") << AppLocale::es;
    QTest::newRow("three-letter language") << QStringLiteral("fil") << AppLocale::en;
    QTest::newRow("bracketed language") << QStringLiteral("[de]-DE") << AppLocale::en;
    QTest::newRow("trailing part") << QStringLiteral("de-DE-x") << AppLocale::en;
    QTest::newRow("every stored tag") << QStringLiteral("uk") << AppLocale::uk;
}

void TestAppLocale::parseTag() {
    QFETCH(QString, tag);
    QFETCH(AppLocale, expected);
    QCOMPARE(parseLocaleTag(tag), expected);
}

void TestAppLocale::everyStoredTagLeadsBack() {
    // Every tag the settings store keeps leads back to its language.
    for (AppLocale l : allAppLocales()) {
        QCOMPARE(parseLocaleTag(appLocaleTag(l)), l);
    }
}

void TestAppLocale::chineseScores_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("country");
    QTest::addColumn<AppLocale>("expected");
    QTest::newRow("Hans") << QStringLiteral("Hans") << QString() << AppLocale::zhHans;
    QTest::newRow("Hant") << QStringLiteral("Hant") << QString() << AppLocale::zhHant;
    QTest::newRow("Hant TW") << QStringLiteral("Hant") << QStringLiteral("TW") << AppLocale::zhHant;
    QTest::newRow("Hans CN") << QStringLiteral("Hans") << QStringLiteral("CN") << AppLocale::zhHans;
    QTest::newRow("no script: the tie keeps the earlier")
        << QString() << QString() << AppLocale::zhHans;
    QTest::newRow("unknown script") << QStringLiteral("Latn") << QString() << AppLocale::zhHans;
}

void TestAppLocale::chineseScores() {
    QFETCH(QString, script);
    QFETCH(QString, country);
    QFETCH(AppLocale, expected);
    QCOMPARE(bestMatchingLocale(QStringLiteral("zh"), script, country), expected);
    // Without a language match nothing reaches the threshold.
    QCOMPARE(bestMatchingLocale(QStringLiteral("xx"), script, country), AppLocale::en);
}

void TestAppLocale::deviceLocale_data() {
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<AppLocale>("expected");
    QTest::newRow("sr-RS then fr-FR")
        << QStringList{QStringLiteral("sr-RS"), QStringLiteral("fr-FR")} << AppLocale::fr;
    QTest::newRow("en-US then fr-FR")
        << QStringList{QStringLiteral("en-US"), QStringLiteral("fr-FR")} << AppLocale::en;
    QTest::newRow("fr-FR then en-US")
        << QStringList{QStringLiteral("fr-FR"), QStringLiteral("en-US")} << AppLocale::fr;
    QTest::newRow("empty") << QStringList{} << AppLocale::en;
    QTest::newRow("old code in_ID") << QStringList{QStringLiteral("in_ID")} << AppLocale::id;
    QTest::newRow("old code mo") << QStringList{QStringLiteral("mo")} << AppLocale::ro;
    QTest::newRow("zh_TW gets its likely script")
        << QStringList{QStringLiteral("zh_TW")} << AppLocale::zhHant;
    QTest::newRow("zh_CN") << QStringList{QStringLiteral("zh_CN")} << AppLocale::zhHans;
    QTest::newRow("system list with expansions")
        << QStringList{QStringLiteral("de-DE"), QStringLiteral("de-Latn-DE"), QStringLiteral("de")}
        << AppLocale::de;
    QTest::newRow("C locale only") << QStringList{QStringLiteral("C")} << AppLocale::en;
    QTest::newRow("only unsupported")
        << QStringList{QStringLiteral("nb"), QStringLiteral("sr")} << AppLocale::en;
}

void TestAppLocale::deviceLocale() {
    QFETCH(QStringList, preferred);
    QFETCH(AppLocale, expected);
    QCOMPARE(findDeviceLocale(localesFromTags(preferred)), expected);
}

QTEST_GUILESS_MAIN(TestAppLocale)
#include "tst_app_locale.moc"
