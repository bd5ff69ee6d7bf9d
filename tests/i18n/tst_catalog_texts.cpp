// The texts of the shipped catalogs as the application reads them: the
// catalogs built by the process-wide locale settings, with the plural rules
// that start-up installs, read through the catalog's text operations.
#include <QTest>

#include "app/i18n/catalog_loader.h"
#include "app/i18n/i18n_startup.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using L = AppLocale;
using P = PluralForm;

// Reads translated strings out of one shared set of catalogs and compares them with words written
// here or with the language's own parsed file. initTestCase builds that set once, and the test
// functions only read it, so their rows do not depend on one another. The functions ending in
// _data lay out rows of language, key and expected value, and the function of the same name
// without the ending runs once per row. QFETCH finds a value by column name and type, so both
// halves have to be changed together.
Q_DECLARE_METATYPE(vf::AppLocale)
Q_DECLARE_METATYPE(vf::PluralForm)

namespace {

// The literals hold Arabic, Cyrillic, Greek and East Asian text as UTF-8 bytes, so they are
// decoded explicitly here before being compared with a QString.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Dereferences without a null check, so it relies on initTestCase having built the catalog of each
// language asked for. The reference does not keep the catalog alive; the settings do. Installing a
// plural resolver or replacing the settings swaps the object, so a reference taken before such a
// call must not be used after it.
const TextCatalog& catalogOf(AppLocale locale) {
    return *localeSettings().catalog(locale);
}

// How a row reads its key.
enum class Read { text, format, plural };

}  // namespace

// The macro specialises a Qt template and so has to stand outside the unnamed namespace that holds
// Read. It lets Read travel through a test data column like the two enums above.
Q_DECLARE_METATYPE(Read)

class TestCatalogTexts : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void formShownForACount_data();
    void formShownForACount();
    void texts_data();
    void texts();
    void secondsAsWritten_data();
    void secondsAsWritten();
    void keysReadingTheSameText_data();
    void keysReadingTheSameText();
    void everyLanguage_data();
    void everyLanguage();
};

// Three steps in a fixed order: fresh settings, a catalog for each language, then the plural
// rules. The last step puts new catalog objects in place for the languages that get a resolver, so
// the tests fetch their catalogs only after it.
void TestCatalogTexts::initTestCase() {
    replaceLocaleSettings(std::make_unique<LocaleSettings>());
    test::runTask(localeSettings().preloadAllLocales());
    test::runTask(installStartupPluralResolvers());
}

void TestCatalogTexts::cleanupTestCase() {
    // Null drops the settings made in initTestCase together with their catalogs, so no language or
    // resolver set here stays in force.
    replaceLocaleSettings(nullptr);
}

// The expected form is the one whose words appear, after any fallback, which is not necessarily
// the form the plural rule names for the count. A language stands in one group only, which keeps
// row names such as "en 21" unique.
void TestCatalogTexts::formShownForACount_data() {
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<PluralForm>("form");
    // Both members are views on arrays they do not own. The arrays live as long as the table below
    // because its entries are brace-initialised in place; a Shown copied out of this function
    // would point at dead storage.
    struct Shown {
        std::initializer_list<AppLocale> locales;
        std::initializer_list<std::pair<qint64, PluralForm>> counts;
    };
    // The counts sit at the edges of the rules. In Russian 21 ends in 1 and reads one, while 11
    // and 111 end in 11 and read many; Polish reads one for 1 alone, so its 21 is many. Czech
    // keeps few for 2 to 4, so 22 is other. Romanian goes by the last two digits: 101 ends in 01
    // and reads few, 120 ends in 20 and reads other.
    const Shown shown[]{
        {{L::en, L::de, L::es, L::it, L::sv},
         {{0, P::other}, {1, P::one}, {2, P::other}, {21, P::other}}},
        // French names zero for 0, which its catalog lacks, then one; it
        // names many for a million, which its catalog lacks too.
        {{L::fr}, {{0, P::one}, {1, P::one}, {2, P::other}, {1000000, P::other}}},
        {{L::cs},
         {{0, P::other}, {1, P::one}, {2, P::few}, {4, P::few}, {5, P::other}, {22, P::other}}},
        // Russian, Ukrainian and Polish read 0 with the many form.
        {{L::ru, L::uk},
         {{0, P::many},
          {1, P::one},
          {3, P::few},
          {5, P::many},
          {11, P::many},
          {12, P::many},
          {21, P::one},
          {22, P::few},
          {111, P::many}}},
        {{L::pl},
         {{0, P::many},
          {1, P::one},
          {3, P::few},
          {5, P::many},
          {12, P::many},
          {21, P::many},
          {22, P::few},
          {112, P::many}}},
        {{L::ro},
         {{0, P::few},
          {1, P::one},
          {2, P::few},
          {19, P::few},
          {20, P::other},
          {101, P::few},
          {120, P::other}}},
        {{L::ar},
         {{0, P::zero},
          {1, P::one},
          {2, P::two},
          {3, P::few},
          {10, P::few},
          {11, P::many},
          {99, P::many},
          {100, P::other},
          {103, P::few}}},
        {{L::el, L::fi, L::nl, L::pt, L::tr},
         {{0, P::other}, {1, P::one}, {2, P::other}, {3, P::other}, {5, P::other}, {22, P::other}}},
        {{L::id, L::ja, L::ko, L::zhHans, L::zhHant},
         {{0, P::other}, {1, P::other}, {2, P::other}}},
    };
    // Each group expands to the product of its two lists: the first one, with five languages and
    // four counts, gives 20 rows. The cast matches the count to %lld, since addRow formats in the
    // manner of printf.
    for (const Shown& group : shown) {
        for (AppLocale locale : group.locales) {
            for (const auto& [count, form] : group.counts) {
                QTest::addRow("%s %lld", qPrintable(appLocaleTag(locale)),
                              static_cast<long long>(count))
                    << locale << count << form;
            }
        }
    }
}

// Takes the expected words from the language's own file instead of spelling them out, so one row
// covers each plural key English has. It shows that the right form is picked and filled in, not
// that the wording is good; the literal rows in texts_data pin wording.
void TestCatalogTexts::formShownForACount() {
    QFETCH(AppLocale, locale);
    QFETCH(qint64, count);
    QFETCH(PluralForm, form);
    const auto file = readCatalogResource(locale);
    const TextCatalog& catalog = catalogOf(locale);
    // The start and the end come from separate calls, so the loop depends on englishCatalogData()
    // handing out the same data each time. English sets the list of keys, and a plural key found
    // only in another language is not visited.
    for (auto it = englishCatalogData()->texts.cbegin(); it != englishCatalogData()->texts.cend();
         ++it) {
        if (it->kind != CatalogTextKind::plural) {
            continue;
        }
        // value() yields a default entry for a key this language lacks, so the lookup itself needs
        // no check. QVERIFY2 leaves the function when the form is absent, which it must do before
        // own is dereferenced below; the message names the key and the form.
        const auto own = file->texts.value(it.key()).forms[form];
        QVERIFY2(own, qPrintable(it.key() + u(": the file has no ") + pluralFormName(form) +
                                 u(" form")));
        // The count plays two parts: it chooses the form and it fills {n}. For Polish and 22 the
        // few form is chosen and the digits are put in, which makes secondsCount read "22
        // sekundy". QString::number writes digits without grouping, so the catalog has to do so
        // too.
        QCOMPARE(catalog.plural(it.key(), count),
                 substituteParameters(*own, {{u("n"), QString::number(count)}}));
    }
}

// One table serves three ways of reading a key. The lambdas below fill all six columns in the
// order they are declared, with neutral values where a reader has no use for one; a new column has
// to be added to all three.
void TestCatalogTexts::texts_data() {
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<Read>("read");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    // Leaves the name empty, because plural() in texts() is given only the key and the count.
    auto plural = [](const char* row, AppLocale l, const char* key, qint64 n,
                     const char* expected) {
        QTest::newRow(row) << l << u(key) << Read::plural << QString() << n << u(expected);
    };
    // Passes both a name and a number even when the text uses one of them. A parameter without a
    // place in the text leaves no trace: "+1 more" comes out right with an empty name beside it.
    auto format = [](const char* row, AppLocale l, const char* key, const QString& name, qint64 n,
                     const char* expected) {
        QTest::newRow(row) << l << u(key) << Read::format << name << n << u(expected);
    };
    // For texts taken as they stand; the empty name and the zero only fill their columns and are
    // not read.
    auto text = [](const char* row, AppLocale l, const char* key, const char* expected) {
        QTest::newRow(row) << l << u(key) << Read::text << QString() << qint64(0) << u(expected);
    };

    // Arabic shows its zero and two forms.
    plural("ar photoCount 0", L::ar, "photoCount", 0, "لا توجد صور");
    // The two form says "two photos" in a single word, so the count picks the form but its digit
    // is not shown.
    plural("ar photoCount 2", L::ar, "photoCount", 2, "صورتان");
    plural("ar photoCount2 0", L::ar, "photoCount2", 0, "لا توجد صور");
    plural("ar usedTimes 0", L::ar, "usedTimes", 0, "لم يتم الاستخدام");
    // The one form of this key keeps its digit, unlike the zero and two forms in the rows around
    // it.
    plural("ar usedTimes 1", L::ar, "usedTimes", 1, "استُخدم 1 مرة");
    plural("ar usedTimes 2", L::ar, "usedTimes", 2, "مُستخدمة مرتين");
    plural("ar secondsCount 2", L::ar, "secondsCount", 2, "ثانيتان");
    plural("ar albumsWillBeRemovedCount 0", L::ar, "albumsWillBeRemovedCount", 0,
           "لن تتم إزالة أي ألبومات من العناصر الأخيرة.");
    plural("ar albumUnavailableCount 0", L::ar, "albumUnavailableCount", 0,
           "لا يحتوي هذا الألبوم على صور غير متوفرة.");
    plural("ar selectionUnavailableCount 0", L::ar, "selectionUnavailableCount", 0,
           "لا يحتوي التحديد على صور غير متوفرة.");
    plural("ar photosSelectedCount 0", L::ar, "photosSelectedCount", 0, "لم يتم تحديد أي صور");
    plural("ar unavailableSkippedCount 0", L::ar, "unavailableSkippedCount", 0,
           "لم يتم تخطي أي صور غير متوفرة");

    // Polish: 5 reads the many form, 2 the few form.
    plural("pl photoCount 1", L::pl, "photoCount", 1, "1 zdjęcie");
    plural("pl photoCount2 1", L::pl, "photoCount2", 1, "1 zdjęcie");
    plural("pl photoCount 5", L::pl, "photoCount", 5, "5 zdjęć");
    plural("pl photoCount2 5", L::pl, "photoCount2", 5, "5 zdjęć");
    plural("pl photoCount2 2", L::pl, "photoCount2", 2, "2 zdjęcia");

    // Forms whose first piece changes with the count.
    plural("cs photosSelectedCount 1", L::cs, "photosSelectedCount", 1, "Vybrána 1 fotka");
    plural("cs photosSelectedCount 3", L::cs, "photosSelectedCount", 3, "Vybrány 3 fotky");
    plural("cs photosSelectedCount 5", L::cs, "photosSelectedCount", 5, "Vybráno 5 fotek");
    plural("el photosSelectedCount 1", L::el, "photosSelectedCount", 1, "Επιλέχθηκε 1 φωτογραφία");
    plural("el photosSelectedCount 2", L::el, "photosSelectedCount", 2,
           "Επιλέχθηκαν 2 φωτογραφίες");
    plural("es unavailableSkippedCount 1", L::es, "unavailableSkippedCount", 1,
           "Se omitió 1 foto no disponible");
    plural("es unavailableSkippedCount 3", L::es, "unavailableSkippedCount", 3,
           "Se omitieron 3 fotos no disponibles");

    // Counts glued to their word.
    plural("cs usedTimes 0", L::cs, "usedTimes", 0, "Použito 0krát");
    plural("cs usedTimes 3", L::cs, "usedTimes", 3, "Použito 3krát");
    plural("cs usedTimes 5", L::cs, "usedTimes", 5, "Použito 5krát");
    // The hyphen belongs to the German text and follows the digits directly, for 1 as for 12.
    plural("de usedTimes 1", L::de, "usedTimes", 1, "1-mal verwendet");
    plural("de usedTimes 12", L::de, "usedTimes", 12, "12-mal verwendet");
    plural("ko secondsCount 1", L::ko, "secondsCount", 1, "1초");
    plural("ko photoCount 12", L::ko, "photoCount", 12, "사진 12장");

    // Romanian shows its few form up to 19 and "de" from 20.
    plural("ro usedTimes 1", L::ro, "usedTimes", 1, "Utilizat 1 dată");
    // This "de" is part of the key's few form and stands before the number. It is not the "de"
    // that follows the number from 20 on, as in "20 de secunde" below.
    plural("ro usedTimes 2", L::ro, "usedTimes", 2, "Utilizat de 2 ori");
    plural("ro secondsCount 2", L::ro, "secondsCount", 2, "2 secunde");
    plural("ro secondsCount 20", L::ro, "secondsCount", 20, "20 de secunde");
    // A bare unit: the count chooses the form and is not printed, which suits a number shown apart
    // from its word.
    plural("ro secondsUnit 2", L::ro, "secondsUnit", 2, "secunde");

    // One form for every count, or the same words in every form.
    plural("fr photoCount 0", L::fr, "photoCount", 0, "0 photo");
    plural("it photoCount 2", L::it, "photoCount", 2, "2 foto");
    plural("ru photoCount 21", L::ru, "photoCount", 21, "21 фото");
    plural("ru photosSelectedCount 12", L::ru, "photosSelectedCount", 12, "Выбрано 12 фото");
    // Turkish has separate one and other forms, yet both hold the same word here, so 1 and 2 have
    // to agree.
    plural("tr secondsUnit 1", L::tr, "secondsUnit", 1, "saniye");
    plural("tr secondsUnit 2", L::tr, "secondsUnit", 2, "saniye");
    plural("ja photoCount 1", L::ja, "photoCount", 1, "1 枚の写真");
    plural("ja photoCount 12", L::ja, "photoCount", 12, "12 枚の写真");
    plural("ja secondsCount 1", L::ja, "secondsCount", 1, "1 秒");
    plural("zh-Hans secondsCount 1", L::zhHans, "secondsCount", 1, "1 秒");
    plural("zh-Hant secondsCount 7", L::zhHant, "secondsCount", 7, "7 秒");
    plural("zh-Hans usedTimes 1", L::zhHans, "usedTimes", 1, "已使用 1 次");

    // Not a counted text: one more photo reads like any other number.
    format("en moreCount 1", L::en, "moreCount", QString(), 1, "+1 more");
    // Four digits are enough to reveal grouping: "1,234 photos" would fail.
    plural("en photoCount 1234", L::en, "photoCount", 1234, "1234 photos");

    // The version last, after a colon; nothing follows it when it is empty.
    format("en version empty", L::en, "version", QString(), 0, "Version: ");
    format("zh-Hant version empty", L::zhHant, "version", QString(), 0, "版本：");
    format("fr version", L::fr, "version", u("1.4.2"), 0, "Version : 1.4.2");
    format("sv version", L::sv, "version", u("1.4.2"), 0, "Version: 1.4.2");

    // Names where each language puts them, inserted unchanged.
    const QString kitchen = u("Kitchen");
    format("ar deviceOffline", L::ar, "deviceOffline", kitchen, 0, "الجهاز Kitchen غير متصل");
    format("el deviceOffline", L::el, "deviceOffline", kitchen, 0,
           "Η συσκευή Kitchen είναι εκτός σύνδεσης");
    format("nl deviceOffline", L::nl, "deviceOffline", kitchen, 0, "Kitchen is offline");
    format("ja pairWithQuestion", L::ja, "pairWithQuestion", kitchen, 0,
           "Kitchen とペアリングしますか？");
    format("ko pairWithQuestion", L::ko, "pairWithQuestion", kitchen, 0,
           "Kitchen 기기와 페어링할까요?");
    format("tr pairWithQuestion", L::tr, "pairWithQuestion", kitchen, 0,
           "Kitchen ile eşleşilsin mi?");
    format("de pairFailed", L::de, "pairFailed", kitchen, 0, "Kopplung mit Kitchen nicht möglich");
    format("fi pairedWith", L::fi, "pairedWith", kitchen, 0,
           "Pariliitetty laitteen Kitchen kanssa");
    format("cs showStartFailed", L::cs, "showStartFailed", kitchen, 0,
           "Na zařízení Kitchen se nepodařilo spustit prezentaci");
    format("ja showCloseUnconfirmed", L::ja, "showCloseUnconfirmed", kitchen, 0,
           "Kitchenでスライドショーが閉じたことを確認できませんでした。接続を確認して、もう一度お試"
           "しください。");
    format("de deleteNameQuestion", L::de, "deleteNameQuestion", kitchen, 0, "Kitchen löschen?");
    // The text brings its own pair of curly quotes and the name brings another, so both appear. An
    // inserted name is not stripped of quotes it already has.
    format("el albumWillBeRemoved quotes kept", L::el, "albumWillBeRemoved", u("“Summer”"), 0,
           "Το ““Summer”” θα αφαιρεθεί από τα Πρόσφατα.");
    // The name looks like a placeholder itself. It has to come out as "{n} %1" while the real {n}
    // becomes -1, which holds only if inserted text is not searched again. The row also shows that
    // the minus sign is kept after the "#".
    format("de pairFailedError no reply", L::de, "pairFailedError", u("{n} %1"), -1,
           "{n} %1: Kopplung fehlgeschlagen (Fehler #-1)");

    // Words given for one language.
    text("it homepage", L::it, "homepage", "Homepage");
    text("de languageSystem", L::de, "languageSystem", "System");
    text("sv themeSystem", L::sv, "themeSystem", "System");
    // Russian gives the two "System" choices different endings, Системная here and Системный in
    // the next row, so one key cannot stand in for the other. Romanian does the same with its two
    // custom colour keys.
    text("ru themeSystem", L::ru, "themeSystem", "Системная");
    text("ru languageSystem", L::ru, "languageSystem", "Системный");
    text("ro colorCustom", L::ro, "colorCustom", "Personalizată");
    text("ro colorPickerCustom", L::ro, "colorPickerCustom", "Personalizat");
    text("ru colorCustom", L::ru, "colorCustom", "Пользовательский");
    text("ru colorPickerCustom", L::ru, "colorPickerCustom", "Свой цвет");
    text("de sortPhotoCount", L::de, "sortPhotoCount", "Fotos");
    text("ru sortPhotoCount", L::ru, "sortPhotoCount", "По количеству фото");
    text("ru photos", L::ru, "photos", "Фото");
    text("sv album", L::sv, "album", "Album");
    text("pl albums", L::pl, "albums", "Albumy");
    text("es networkLogAndInfoTitle", L::es, "networkLogAndInfoTitle",
         "Registro de red e información");
    // Title and plain label differ in German only by the hyphen and the small letter of "-info".
    // The Spanish texts of the same two keys are equal, as a row of keysReadingTheSameText_data
    // states.
    text("de networkLogAndInfoTitle", L::de, "networkLogAndInfoTitle", "Netzwerkprotokoll & Info");
    text("de networkLogAndInfo", L::de, "networkLogAndInfo", "Netzwerkprotokoll & -info");
    // These capitals look like Latin ones but are different code points, and QString compares code
    // points. Retyping the expected text on a Latin keyboard would make this row and the Ukrainian
    // one below fail.
    text("el ok in Greek letters", L::el, "ok", "ΟΚ");
    text("uk ok in Cyrillic letters", L::uk, "ok", "ОК");
    text("ar os spelt out", L::ar, "os", "نظام التشغيل");
}

void TestCatalogTexts::texts() {
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(Read, read);
    QFETCH(QString, name);
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    const TextCatalog& catalog = catalogOf(locale);
    // Each way of reading goes through its own catalog call. A new Read value needs a case here,
    // since a row that matches none would compare nothing and still pass.
    switch (read) {
        case Read::text:
            QCOMPARE(catalog.text(key), expected);
            break;
        case Read::format:
            QCOMPARE(catalog.format(key, {{"name", name}, {"n", n}}), expected);
            break;
        case Read::plural:
            QCOMPARE(catalog.plural(key, n), expected);
            break;
    }
}

void TestCatalogTexts::secondsAsWritten_data() {
    // How a speaker writes a number of seconds, for the languages with more
    // than two forms.
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QStringList>("written");
    // A text's place in the list stands for its count, so the fourth one belongs to 5. The order
    // has to follow the counts array in secondsAsWritten; inserting a count there means inserting
    // a text in each row here.
    auto row = [](AppLocale l, std::initializer_list<const char*> texts) {
        QStringList written;
        for (const char* t : texts) {
            written << u(t);
        }
        QTest::newRow(qPrintable(appLocaleTag(l))) << l << written;
    };
    //         0, 1, 2, 5, 11, 12, 21, 22, 25, 100, 101, 102
    row(L::pl, {"0 sekund", "1 sekunda", "2 sekundy", "5 sekund", "11 sekund", "12 sekund",
                "21 sekund", "22 sekundy", "25 sekund", "100 sekund", "101 sekund", "102 sekundy"});
    // 21 and 101 return to the singular, while 11 keeps the form of 5. 22 and 102 take the form of
    // 2, but 12 does not.
    row(L::uk,
        {"0 секунд", "1 секунда", "2 секунди", "5 секунд", "11 секунд", "12 секунд", "21 секунда",
         "22 секунди", "25 секунд", "100 секунд", "101 секунда", "102 секунди"});
    row(L::ru,
        {"0 секунд", "1 секунда", "2 секунды", "5 секунд", "11 секунд", "12 секунд", "21 секунда",
         "22 секунды", "25 секунд", "100 секунд", "101 секунда", "102 секунды"});
    // "de" appears for 21, 22, 25 and 100 and goes away again for 101 and 102, whose last two
    // digits lie between 1 and 19.
    row(L::ro, {"0 secunde", "1 secundă", "2 secunde", "5 secunde", "11 secunde", "12 secunde",
                "21 de secunde", "22 de secunde", "25 de secunde", "100 de secunde", "101 secunde",
                "102 secunde"});
    // Only 2 drops its digit. The zero form of this key keeps it, unlike the zero form of
    // photoCount, and 5 is the one count here that takes the plural noun. From 11 on the noun is
    // singular again, although 11 and 100 use different forms.
    row(L::ar, {"0 ثانية", "1 ثانية", "ثانيتان", "5 ثوانٍ", "11 ثانية", "12 ثانية", "21 ثانية",
                "22 ثانية", "25 ثانية", "100 ثانية", "101 ثانية", "102 ثانية"});
}

void TestCatalogTexts::secondsAsWritten() {
    QFETCH(AppLocale, locale);
    QFETCH(QStringList, written);
    static const qint64 counts[]{0, 1, 2, 5, 11, 12, 21, 22, 25, 100, 101, 102};
    // Both lists are walked with one index below. A row with a text too few or too many stops
    // here, before the loop could pair texts with wrong counts or run past the end of counts.
    QCOMPARE(written.size(), qsizetype(std::size(counts)));
    for (qsizetype i = 0; i < written.size(); ++i) {
        QCOMPARE(catalogOf(locale).plural("secondsCount", counts[i]), written[i]);
    }
}

// Rows state both sameness and difference, because two keys may agree in one language and part in
// another: "set" and "settings" read alike in Japanese but not in German. Merging such keys, or
// copying one text over the other, makes a row with false fail.
void TestCatalogTexts::keysReadingTheSameText_data() {
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("same");
    auto row = [](AppLocale l, const char* key, const char* other, bool same) {
        // The name spells out the claim, as in "ja set = settings". The comparison itself reports
        // just true or false, so the row name is what identifies the two keys when it fails.
        QTest::addRow("%s %s %s %s", qPrintable(appLocaleTag(l)), key, same ? "=" : "!=", other)
            << l << u(key) << u(other) << same;
    };
    row(L::ja, "set", "settings", true);
    row(L::zhHans, "set", "settings", true);
    row(L::de, "set", "settings", false);
    row(L::ru, "themeSystem", "languageSystem", false);
    row(L::uk, "themeSystem", "languageSystem", true);
    row(L::ro, "colorCustom", "colorPickerCustom", false);
    row(L::fr, "colorCustom", "colorPickerCustom", true);
    row(L::de, "nextPhoto", "next", true);
    row(L::it, "nextPhoto", "next", false);
    row(L::es, "networkLogAndInfoTitle", "networkLogAndInfo", true);
    row(L::de, "networkLogAndInfoTitle", "networkLogAndInfo", false);
    // Swedish writes one album and several albums alike; the Polish row below has two different
    // words for the same keys.
    row(L::sv, "album", "albums", true);
    row(L::pl, "album", "albums", false);
    row(L::de, "sortPhotoCount", "photos", true);
    row(L::ru, "sortPhotoCount", "photos", false);
    row(L::ko, "rename", "editName", true);
    row(L::nl, "rename", "editName", true);
    row(L::fi, "increase", "add", true);
    // Keys of quite different use can share a word. Equality here is a statement about the
    // language, not a sign that the keys are interchangeable.
    row(L::ar, "transitionWipe", "clear", true);
    row(L::nl, "transitionWipe", "clear", true);
    row(L::es, "zoomIn", "transitionZoom", true);
    row(L::ro, "zoomIn", "increase", true);
    row(L::uk, "zoomOut", "decrease", true);
    row(L::el, "retry", "loopLabel", true);
    row(L::cs, "refresh", "reset", true);
}

void TestCatalogTexts::keysReadingTheSameText() {
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, other);
    QFETCH(bool, same);
    const TextCatalog& catalog = catalogOf(locale);
    QCOMPARE(catalog.text(key) == catalog.text(other), same);
}

// Takes the languages from allAppLocales(), so a newly added one is tested without a change here.
void TestCatalogTexts::everyLanguage_data() {
    QTest::addColumn<AppLocale>("locale");
    for (AppLocale l : allAppLocales()) {
        QTest::newRow(qPrintable(appLocaleTag(l))) << l;
    }
}

void TestCatalogTexts::everyLanguage() {
    QFETCH(AppLocale, locale);
    const TextCatalog& catalog = catalogOf(locale);
    // Makes sure the catalog filed under this language was really built for it; the name checks
    // that follow could not tell, as their texts are equal in all languages.
    QCOMPARE(catalog.locale(), locale);
    QCOMPARE(catalog.text("appName"), u("Vistafold"));
    QCOMPARE(catalog.text("ipLabel"), u("IP"));
    QCOMPARE(catalog.format("nameNumber", {{"name", u("Holiday")}, {"n", 2}}), u("Holiday #2"));
    QCOMPARE(catalog.format("namePlusCount", {{"name", u("Kitchen")}, {"n", 3}}), u("Kitchen + 3"));

    // The device types: the platform names travel between devices of any two
    // languages; the last two labels are the language's own.
    const QStringList names = catalog.list("deviceTypeNames");
    // The positions are fixed: 0 to 4 are platforms, 5 is the label for an unknown device, and 6
    // repeats the text of thisDevice. The size is checked first because at(6) needs seven entries.
    QCOMPARE(names.size(), 7);
    QCOMPARE(names.mid(0, 5),
             (QStringList{u("Android"), u("iOS"), u("Mac"), u("Windows"), u("Linux")}));
    QCOMPARE(names.at(6), catalog.text("thisDevice"));
    // English words left in another language's list are caught here. contains() compares whole
    // entries, so a longer label that includes one of these words would not count.
    if (locale != L::en) {
        QVERIFY(!names.contains(u("Unknown")));
        QVERIFY(!names.contains(u("This Device")));
    }

    // Numbers go in as plain ASCII digits without grouping, wherever the
    // language puts them.
    const QString port = catalog.format("portOptionalDefault", {{"n", 41287}});
    // Japanese and both Chinese catalogs close the sentence with the ideographic full stop; the
    // others, Korean among them, use the ASCII one. Testing number and stop together means that
    // "41,287." fails as well.
    const bool ideographic = locale == L::ja || locale == L::zhHans || locale == L::zhHant;
    QVERIFY2(port.endsWith(ideographic ? u("41287。") : u("41287.")), qPrintable(port));
    // The number's place in the sentence differs by language, so only its presence is tested.
    // Grouped digits or digits of another script would not contain "1234".
    const QString photos = catalog.plural("photoCount", 1234);
    QVERIFY2(photos.contains(u("1234")), qPrintable(photos));
    // If the name went in first and the result were searched for {n} again, the text would begin
    // with -1. It has to begin with the name as given and end with the number and its closing
    // bracket.
    const QString failed = catalog.format("pairFailedError", {{"name", u("{n}")}, {"n", -1}});
    QVERIFY2(failed.startsWith(u("{n}")) && failed.endsWith(u("-1)")), qPrintable(failed));
}

// Runs with a core application and no GUI. The moc output is included below because the class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestCatalogTexts)
#include "tst_catalog_texts.moc"
