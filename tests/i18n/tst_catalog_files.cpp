// Checks every catalog file under assets/i18n against the format of
// docs/i18n-format.md and against the English catalog.
#include <QTest>

#include "app/i18n/catalog_loader.h"
#include "app/i18n/plural_rules.h"

using namespace vf;

Q_DECLARE_METATYPE(vf::AppLocale)

namespace {

// What a catalog must declare, restated here so that a file is not compared only with itself. The
// order of forms matters, because QCOMPARE on a QList compares element by element.
struct LanguageFacts {
    AppLocale locale;
    const char* languageName;
    QList<PluralForm> forms;
};

// The rows must stand in the same order as allAppLocales(), since file() uses one index for both
// lists. A new locale therefore needs its row at the matching position. The list is a function
// static, so references taken from it stay valid for the whole run.
const QList<LanguageFacts>& languageFacts() {
    using P = PluralForm;
    static const QList<LanguageFacts> facts{
        {AppLocale::en, "English", {P::one, P::other}},
        {AppLocale::ar, "العربية", {P::zero, P::one, P::two, P::few, P::many, P::other}},
        {AppLocale::cs, "čeština", {P::one, P::few, P::other}},
        {AppLocale::de, "Deutsch", {P::one, P::other}},
        {AppLocale::el, "Ελληνικά", {P::one, P::other}},
        {AppLocale::es, "Español", {P::one, P::other}},
        {AppLocale::fi, "Suomi", {P::one, P::other}},
        {AppLocale::fr, "Français", {P::one, P::other}},
        {AppLocale::id, "Bahasa Indonesia", {P::other}},
        {AppLocale::it, "Italiano", {P::one, P::other}},
        {AppLocale::ja, "日本語", {P::other}},
        {AppLocale::ko, "한국어", {P::other}},
        {AppLocale::nl, "Nederlands", {P::one, P::other}},
        {AppLocale::pl, "Polski", {P::one, P::few, P::many, P::other}},
        {AppLocale::pt, "Português", {P::one, P::other}},
        {AppLocale::ro, "Română", {P::one, P::few, P::other}},
        {AppLocale::ru, "Русский", {P::one, P::few, P::many, P::other}},
        {AppLocale::sv, "Svenska", {P::one, P::other}},
        {AppLocale::tr, "Türkçe", {P::one, P::other}},
        {AppLocale::uk, "Українська", {P::one, P::few, P::many, P::other}},
        {AppLocale::zhHans, "简体中文", {P::other}},
        {AppLocale::zhHant, "繁體中文", {P::other}},
    };
    return facts;
}

// Turns the set of present forms into a list in the order of allPluralForms(), whatever order the
// catalog wrote them in. The result can then be compared directly with pluralForms, which has to
// follow that same order to match.
QList<PluralForm> formsOf(const PluralForms& forms) {
    QList<PluralForm> list;
    for (PluralForm f : allPluralForms()) {
        if (forms.has(f)) {
            list << f;
        }
    }
    return list;
}

}  // namespace

class TestCatalogFiles : public QObject {
    Q_OBJECT
  private slots:
    void file_data();
    void file();
};

// Passes an index instead of the locale so that file() can also check the row order. The locale
// tag becomes the row name, so a failure shows which language it concerns.
void TestCatalogFiles::file_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < languageFacts().size(); ++i) {
        QTest::newRow(qPrintable(appLocaleTag(languageFacts()[i].locale))) << i;
    }
}

// Checks one catalog: first its header, then each text against the English one, then a few texts
// tied to each other, and last the sections. The comparison runs one way only: a key missing from
// the translation passes, while a key unknown to English fails.
void TestCatalogFiles::file() {
    QFETCH(int, index);
    const LanguageFacts& facts = languageFacts()[index];
    QCOMPARE(facts.locale, allAppLocales()[index]);
    const auto data = readCatalogResource(facts.locale);  // throws on a format error
    const auto english = englishCatalogData();

    QCOMPARE(data->localeTag, appLocaleTag(facts.locale));
    QCOMPARE(data->languageName, QString::fromUtf8(facts.languageName));
    QCOMPARE(data->pluralForms, facts.forms);

    for (auto it = data->texts.begin(); it != data->texts.end(); ++it) {
        const QString& key = it.key();
        const CatalogText& text = it.value();
        // Has to come before the lookup below. QVERIFY2 returns from the function on failure, so
        // the later checks can rely on an English entry.
        QVERIFY2(english->texts.contains(key),
                 qPrintable(key + QStringLiteral(": not an English key")));
        const CatalogText& en = english->texts[key];
        QVERIFY2(text.section == en.section,
                 qPrintable(key + QStringLiteral(": belongs in ") + en.section));
        // With equal kinds, each case below can compare the same fields on both sides.
        QVERIFY2(text.kind == en.kind,
                 qPrintable(key + QStringLiteral(": not of the English kind")));
        switch (text.kind) {
            case CatalogTextKind::plain:
                QVERIFY2(!text.pattern.isEmpty(), qPrintable(key + QStringLiteral(": empty")));
                // Parameters are a set, so a translation may reorder or repeat placeholders but
                // neither drop nor add one.
                QVERIFY2(text.parameters == en.parameters,
                         qPrintable(key + QStringLiteral(": other parameters than English")));
                break;
            case CatalogTextKind::plural:
                // Exactly the declared forms are accepted. A Polish plural needs one, few, many
                // and other; leaving out few or adding two fails.
                QVERIFY2(formsOf(text.forms) == data->pluralForms,
                         qPrintable(key + QStringLiteral(": forms differ from pluralForms")));
                // Looser than for plain texts: this is a subset test. If English has n and name, a
                // plural using only name passes, but one using count fails.
                QVERIFY2(en.parameters.contains(text.parameters),
                         qPrintable(key + QStringLiteral(": unknown parameter")));
                for (PluralForm f : data->pluralForms) {
                    // The dereference relies on the check above, which proved that each declared
                    // form is present.
                    QVERIFY2(!text.forms[f]->isEmpty(),
                             qPrintable(key + QStringLiteral(": empty form")));
                }
                break;
            case CatalogTextKind::list:
                // Only the length is compared, because the wording may differ while entries are
                // addressed by position.
                QCOMPARE(text.items.size(), en.items.size());
                break;
        }
    }
    // Positions 0 to 4 must read exactly as in English; later ones may be translated. Position 6
    // must repeat the text of thisDevice, if the catalog has it, so changing one means changing
    // the other.
    if (data->texts.contains(QStringLiteral("deviceTypeNames"))) {
        const QStringList names = data->texts[QStringLiteral("deviceTypeNames")].items;
        QCOMPARE(names.mid(0, 5),
                 english->texts[QStringLiteral("deviceTypeNames")].items.mid(0, 5));
        if (data->texts.contains(QStringLiteral("thisDevice"))) {
            QCOMPARE(names.at(6), data->texts[QStringLiteral("thisDevice")].pattern);
        }
    }
    // The application name stays the same in each language, so a translated or transliterated one
    // fails.
    if (data->texts.contains(QStringLiteral("appName"))) {
        QCOMPARE(data->texts[QStringLiteral("appName")].pattern, QStringLiteral("Vistafold"));
    }
    // Sections of the file that English does not have would never be read.
    for (auto it = data->sectionChildren.begin(); it != data->sectionChildren.end(); ++it) {
        QVERIFY2(english->sectionChildren.contains(it.key()),
                 qPrintable(it.key() + QStringLiteral(": not an English section")));
    }
}

// Runs without a GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(TestCatalogFiles)
#include "tst_catalog_files.moc"
