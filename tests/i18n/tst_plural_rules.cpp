#include <QTest>

#include "app/i18n/plural_rules.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// Every form present, each text naming its form.
PluralForms allForms() {
    PluralForms forms;
    for (PluralForm f : allPluralForms()) {
        forms[f] = pluralFormName(f);
    }
    return forms;
}

PluralForms formsOf(const QStringList& names) {
    PluralForms forms;
    for (const QString& name : names) {
        forms[*pluralFormFromName(name)] = name;
    }
    return forms;
}

const QList<qint64> kCounts{0, 1, 2, 5, 11, 12, 21, 22, 1000000};

const QString kWarningStart = QStringLiteral("Resolver for <lang = ");

}  // namespace

class TestPluralRules : public QObject {
    Q_OBJECT
  private slots:
    void ruleByCount_data();
    void ruleByCount();
    void missingFormsFallBack_data();
    void missingFormsFallBack();
    void fallbackResolver_data();
    void fallbackResolver();
    void languageWithoutRuleWarns();
};

void TestPluralRules::ruleByCount_data() {
    // One column per count of kCounts: the form the rule names.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("forms");
    auto row = [](const char* name, const char* language, const char* forms) {
        QTest::newRow(name) << QString::fromLatin1(language)
                            << QString::fromLatin1(forms).split(QLatin1Char(' '));
    };
    //                 0     1    2     5     11    12    21    22    1000000
    row("en", "en", "zero one other other other other other other other");
    row("de", "de", "zero one other other other other other other other");
    row("es", "es", "zero one other other other other other other other");
    row("sv", "sv", "zero one other other other other other other other");
    row("fr", "fr", "zero one other other other other other other many");
    row("it", "it", "zero one other other other other other other other");
    row("cs", "cs", "zero one few other other other other other other");
    row("ru", "ru", "many one few many many many one few many");
    row("uk", "uk", "many one few many many many one few many");
    row("pl", "pl", "many one few many many many many few many");
    row("ro", "ro", "few one few few few few other other other");
    row("ar", "ar", "zero one two few many many many many other");
    row("he", "he", "other one two other other other other other other");
    row("ja", "ja", "other other other other other other other other other");
    row("vi", "vi", "zero other other other other other other other other");
    // No built-in rule: the fallback resolver.
    row("zh", "zh", "zero one other other other other other other other");
    row("ko", "ko", "zero one other other other other other other other");
}

void TestPluralRules::ruleByCount() {
    QFETCH(QString, language);
    QFETCH(QStringList, forms);
    test::LogCapture log;
    const PluralResolver resolver = builtInPluralResolver(language);
    for (int i = 0; i < kCounts.size(); ++i) {
        QCOMPARE(resolver(kCounts[i], allForms()), forms[i]);
    }
    QCOMPARE(builtInPluralForm(language, 1).has_value(), !log.contains(kWarningStart));
    QCOMPARE(builtInPluralResolver(QStringLiteral("sv"))(-1, allForms()), QStringLiteral("one"));
    QCOMPARE(builtInPluralResolver(QStringLiteral("en"))(-1, allForms()), QStringLiteral("other"));
}

void TestPluralRules::missingFormsFallBack_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    const QStringList oneOther{QStringLiteral("one"), QStringLiteral("other")};
    QTest::newRow("en 0 without zero")
        << QStringLiteral("en") << oneOther << qint64(0) << QStringLiteral("other");
    QTest::newRow("fr 0 tries one")
        << QStringLiteral("fr") << oneOther << qint64(0) << QStringLiteral("one");
    QTest::newRow("fr million without many")
        << QStringLiteral("fr") << oneOther << qint64(1000000) << QStringLiteral("other");
    QTest::newRow("ru 21 one") << QStringLiteral("ru") << oneOther << qint64(21)
                               << QStringLiteral("one");
    QTest::newRow("ru 2 without few")
        << QStringLiteral("ru") << oneOther << qint64(2) << QStringLiteral("other");
    QTest::newRow("cs 3 few") << QStringLiteral("cs")
                              << QStringList{QStringLiteral("one"), QStringLiteral("few"),
                                             QStringLiteral("other")}
                              << qint64(3) << QStringLiteral("few");
    QTest::newRow("ar 2 without two")
        << QStringLiteral("ar") << oneOther << qint64(2) << QStringLiteral("other");
    QTest::newRow("nothing given")
        << QStringLiteral("de") << QStringList{} << qint64(7) << QStringLiteral("7");
}

void TestPluralRules::missingFormsFallBack() {
    QFETCH(QString, language);
    QFETCH(QStringList, given);
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    QCOMPARE(builtInPluralResolver(language)(n, formsOf(given)), expected);
}

void TestPluralRules::fallbackResolver_data() {
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("expected");  // for 0, 1, 2, 7
    QTest::newRow("all six: two, few and many never chosen")
        << QStringList{QStringLiteral("zero"), QStringLiteral("one"),  QStringLiteral("two"),
                       QStringLiteral("few"),  QStringLiteral("many"), QStringLiteral("other")}
        << QStringList{QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("other"),
                       QStringLiteral("other")};
    QTest::newRow("one and other") << QStringList{QStringLiteral("one"), QStringLiteral("other")}
                                   << QStringList{QStringLiteral("other"), QStringLiteral("one"),
                                                  QStringLiteral("other"), QStringLiteral("other")};
    QTest::newRow("only other") << QStringList{QStringLiteral("other")}
                                << QStringList{QStringLiteral("other"), QStringLiteral("other"),
                                               QStringLiteral("other"), QStringLiteral("other")};
    QTest::newRow("only zero and one") << QStringList{QStringLiteral("zero"), QStringLiteral("one")}
                                       << QStringList{QStringLiteral("zero"), QStringLiteral("one"),
                                                      QStringLiteral("2"), QStringLiteral("7")};
    QTest::newRow("no forms") << QStringList{}
                              << QStringList{QStringLiteral("0"), QStringLiteral("1"),
                                             QStringLiteral("2"), QStringLiteral("7")};
}

void TestPluralRules::fallbackResolver() {
    QFETCH(QStringList, given);
    QFETCH(QStringList, expected);
    const QList<qint64> counts{0, 1, 2, 7};
    for (int i = 0; i < counts.size(); ++i) {
        QCOMPARE(fallbackPluralResolver(counts[i], formsOf(given)), expected[i]);
    }
    QCOMPARE(fallbackPluralResolver(-3, {}), QStringLiteral("-3"));
}

void TestPluralRules::languageWithoutRuleWarns() {
    test::LogCapture log;
    builtInPluralResolver(QStringLiteral("en"));
    QVERIFY(log.lines().isEmpty());
    builtInPluralResolver(QStringLiteral("zh"));
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(log.lines().first().endsWith(
        QStringLiteral("Resolver for <lang = zh> not specified! Please configure it via "
                       "LocaleSettings.setPluralResolver. A fallback is used now.")));
}

QTEST_GUILESS_MAIN(TestPluralRules)
#include "tst_plural_rules.moc"
