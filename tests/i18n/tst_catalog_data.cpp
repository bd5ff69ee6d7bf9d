// Checks what the 22 catalog files hold beyond their format: every key in
// every language, each language's plural forms, the parameters of every
// form, the keys that read the same text in a language (and those that must
// not), the texts fixed word for word, the order of the pieces of texts with
// parameters, and the numbers, names and marks that no translation changes.
// Each check has one row per language, so a language whose file is not
// finished fails only its own rows.
#include <QHash>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <initializer_list>

#include "app/i18n/catalog_loader.h"
#include "app/i18n/plural_rules.h"

using namespace vf;
using L = AppLocale;
using P = PluralForm;

// The language travels from addLanguageRows to QFETCH as a QVariant, which needs the enum known as
// a meta type. The macro has to stand at global scope, outside the anonymous namespace and with
// the full name, because it specialises a Qt template.
Q_DECLARE_METATYPE(vf::AppLocale)

namespace {

// Decodes explicitly as UTF-8, because the tables below hold Greek, Cyrillic, Arabic and East
// Asian literals. The source must therefore stay saved as UTF-8; in another encoding the expected
// texts would differ from the catalogs although nothing in the catalogs changed.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Linear search over a short list; an empty list gives false. Most rules that depend on the
// language go through here, so an exception to a rule is changed by editing the list at the call.
bool among(AppLocale locale, std::initializer_list<AppLocale> locales) {
    return std::find(locales.begin(), locales.end(), locale) != locales.end();
}

// Starts from the complete language list, so a language added later is included until it is named
// as an exception. For sharedTexts this means that a new language has to share the text of every
// pair written with allBut, unless its translation calls for an entry here.
QList<AppLocale> allBut(std::initializer_list<AppLocale> excluded) {
    QList<AppLocale> locales;
    for (AppLocale l : allAppLocales()) {
        if (!among(l, excluded)) {
            locales << l;
        }
    }
    return locales;
}

// Covers both Chinese scripts and leaves out Japanese on purpose: Japanese shares the ideographic
// full stop and the full-width brackets, but the checks expect an ASCII colon from it. Checks that
// hold for all three name ja beside the two Chinese locales.
bool isChinese(AppLocale l) {
    return among(l, {L::zhHans, L::zhHant});
}

// The problems of one row, reported together in the row's failure so that a
// translator sees every one of them at once.
class Findings {
  public:
    // Records a failure and returns, so the test runs on after it. A step that relies on an
    // earlier expectation must guard itself, as the reset warning does by testing for six lines
    // again before it indexes them.
    void expect(bool ok, const QString& key, const QString& what) {
        if (!ok) {
            lines_ << key + QStringLiteral(": ") + what;
        }
    }
    // Lets the tests pass a literal key; the loops over a catalog use the overload above, as their
    // keys are already QString.
    void expect(bool ok, const char* key, const QString& what) { expect(ok, u(key), what); }
    bool none() const { return lines_.isEmpty(); }
    // Sorts a copy, so the findings of one key stand together and the message does not depend on
    // the order in which checks ran or the catalog was walked. The count comes first: two findings
    // give "2 findings:" and then two lines.
    QByteArray report() const {
        QStringList sorted = lines_;
        sorted.sort();
        return QByteArray::number(sorted.size()) + " findings:\n" + sorted.join(u'\n').toUtf8();
    }

  private:
    QStringList lines_;
};

// QVERIFY2 cuts its message short; a long list of findings needs qFail.
#define VERIFY_NO_FINDINGS(findings)                                           \
    do {                                                                       \
        if (!(findings).none()) {                                              \
            QTest::qFail((findings).report().constData(), __FILE__, __LINE__); \
            return;                                                            \
        }                                                                      \
    } while (false)

// Read access that never throws: a missing key reads as an empty text.
struct Catalog {
    // Shared ownership keeps the texts alive as long as the Catalog, so iterators and references
    // into them stay valid during a test. The pointer must not be null, since each accessor below
    // dereferences it.
    std::shared_ptr<const CatalogData> data;

    // The only accessor that tells a missing key from an empty text; the ones below give the same
    // empty result for both.
    bool has(const QString& key) const { return data->texts.contains(key); }
    // value() returns a default-made entry for an unknown key and inserts nothing. The result is a
    // copy, so it stays usable on its own.
    CatalogText entry(const QString& key) const { return data->texts.value(key); }
    QString text(const char* key) const { return entry(u(key)).pattern; }
    // A form that the entry lacks reads as an empty text, like a missing key. Comparing two absent
    // forms therefore gives equal; pluralFormsOfEachLanguage is the test that reports absent
    // forms.
    QString form(const QString& key, PluralForm f) const {
        return entry(key).forms[f].value_or(QString());
    }
    QString form(const char* key, PluralForm f) const { return form(u(key), f); }
    // An unknown key gives an empty list, so callers read entries with value(i) or mid(), which
    // tolerate a short list, and not with operator[].
    QStringList items(const char* key) const { return entry(u(key)).items; }
    // The forms of a counted text that insert the count.
    QStringList countedForms(const char* key) const {
        // Forms that spell the number out are left out here, as are absent ones. The Arabic "two"
        // form of photoCount, for example, has no {n}, so a check on where the count stands must
        // not judge it.
        QStringList forms;
        for (PluralForm f : allPluralForms()) {
            const QString text = form(key, f);
            if (text.contains(QStringLiteral("{n}"))) {
                forms << text;
            }
        }
        return forms;
    }
};

Catalog catalogFile(AppLocale locale) {
    return {readCatalogResource(locale)};
}

Catalog englishFile() {
    return {englishCatalogData()};
}

// Flattens an entry of any kind into its texts, so that checks on blanks, line breaks, ellipses
// and kept names need no switch of their own. Plural forms come in the order of allPluralForms.
QStringList stringsOf(const CatalogText& text) {
    switch (text.kind) {
        case CatalogTextKind::plain:
            return {text.pattern};
        case CatalogTextKind::list:
            return text.items;
        case CatalogTextKind::plural: {
            QStringList forms;
            for (PluralForm f : allPluralForms()) {
                // An absent form is skipped and not returned as an empty string; otherwise every
                // language with fewer than six forms would be reported for empty texts.
                if (text.forms.has(f)) {
                    forms << *text.forms[f];
                }
            }
            return forms;
        }
    }
    // Reached only for a value outside the enumerators. The switch has no default label, so a
    // compiler can warn when a new kind is added and not handled.
    return {};
}

// The expected forms, written out here independently of the loader so that a wrong header in a
// catalog cannot confirm itself. The order zero, one, two, few, many, other matters: the lists are
// compared with ==, against both the catalog's own list and one gathered through kAllForms.
QList<PluralForm> languageForms(AppLocale l) {
    switch (l) {
        case L::ar:
            return {P::zero, P::one, P::two, P::few, P::many, P::other};
        case L::cs:
        case L::ro:
            return {P::one, P::few, P::other};
        case L::pl:
        case L::ru:
        case L::uk:
            return {P::one, P::few, P::many, P::other};
        case L::id:
        case L::ja:
        case L::ko:
        case L::zhHans:
        case L::zhHant:
            return {P::other};
        // Languages with one singular and one general form, English among them. A new language
        // lands here unless it gets its own case, so one with more or fewer forms fails
        // pluralFormsOfEachLanguage until it is added above.
        default:
            return {P::one, P::other};
    }
}

// Must hold every PluralForm in the same order as the lists of languageForms. The forms found in
// an entry are collected by walking this list, and a different order would make equal sets compare
// as unequal.
const QList<P> kAllForms{P::zero, P::one, P::two, P::few, P::many, P::other};

// Two keys that read the same text in the listed languages and different
// texts in all others.
struct SharedText {
    // The order of the two keys carries no meaning; shareAText accepts them either way round.
    // Findings about the pair are reported under this first key.
    const char* key;
    const char* other;
    // Being listed is a demand and not a permission: keysThatShareTheirText fails a listed
    // language whose two texts differ, and an unlisted one whose texts are equal.
    QList<AppLocale> locales;
};

const QList<SharedText>& sharedTexts() {
    // Built on the first call, so allBut asks for the language list at run time and does not
    // depend on the order in which static objects of different source files are initialised. Later
    // calls reuse it, which matters because shareAText is called for each pair of equal texts.
    static const QList<SharedText> pairs{
        {"themeSystem", "languageSystem", allBut({L::ru})},
        {"colorCustom", "colorPickerCustom", allBut({L::ro, L::ru})},
        {"nextPhoto", "next", allBut({L::it, L::pl, L::ro, L::tr, L::zhHans, L::zhHant})},
        {"sortPhotoCount", "photos", allBut({L::ar, L::ko, L::ru, L::uk, L::zhHans, L::zhHant})},
        {"networkLogAndInfoTitle",
         "networkLogAndInfo",
         {L::ar, L::es, L::it, L::ja, L::ko, L::ru, L::sv, L::uk, L::zhHans}},
        {"album", "albums", {L::el, L::id, L::it, L::ja, L::ko, L::sv, L::zhHans, L::zhHant}},
        {"set", "settings", {L::ja, L::ko, L::zhHans, L::zhHant}},
        {"zoomIn", "transitionZoom", {L::ar, L::es, L::tr}},
        {"zoomIn", "increase", {L::ro, L::ru, L::uk}},
        {"zoomOut", "decrease", {L::ro, L::ru, L::uk}},
        {"rename", "editName", {L::ko, L::nl}},
        {"transitionWipe", "clear", {L::ar, L::nl}},
        {"retry", "loopLabel", {L::el}},
        {"increase", "add", {L::fi}},
        {"refresh", "reset", {L::cs}},
    };
    return pairs;
}

// Answers whether equal texts under two keys are intended in this language. Sharing is not
// transitive here: if three keys read the same text, each of the three pairs needs its own entry
// in sharedTexts, or the pair left out is reported.
bool shareAText(AppLocale l, const QString& a, const QString& b) {
    for (const SharedText& pair : sharedTexts()) {
        // Both orders are tried, because the caller takes the keys in the order in which the
        // catalog is walked, not in the order of the table.
        const bool same =
            (u(pair.key) == a && u(pair.other) == b) || (u(pair.key) == b && u(pair.other) == a);
        if (same && pair.locales.contains(l)) {
            return true;
        }
    }
    return false;
}

// A text given word for word: a plain text or one form of a counted text.
struct Given {
    // The strings of this struct are plain pointers to literals, which live for the whole program,
    // so copying entries through the list is cheap and leaves nothing dangling. A pointer to a
    // temporary string must not be stored here.
    AppLocale locale;
    const char* key;
    const char* text;
    // Null marks a plain text. Otherwise it holds the name of a plural form, such as "few", which
    // givenTexts turns into a PluralForm before it looks the text up.
    const char* form = nullptr;
};

// Lists the fixed wordings of all languages together; givenTexts picks those of its row. Two
// entries for the same language, key and form must agree, since no catalog could satisfy both. The
// entries must also fit the rules on sharing, order and punctuation in the other tests, or one of
// them fails whatever the catalog holds.
QList<Given> textsGivenWordForWord() {
    QList<Given> given;
    // Expands one line of the table into the product of its languages and forms. The Czech
    // usedTimes line, with three forms, becomes three entries; the "OK" line, with eleven
    // languages and no form, becomes eleven.
    auto add = [&given](std::initializer_list<AppLocale> locales, const char* key, const char* text,
                        std::initializer_list<const char*> forms = {}) {
        for (AppLocale l : locales) {
            // Without forms a single entry with a null form is added, and the loop below has
            // nothing to do. Without this branch a plain text would leave no entry and go
            // unchecked.
            if (forms.size() == 0) {
                given.append({l, key, text});
            }
            for (const char* form : forms) {
                given.append({l, key, text, form});
            }
        }
    };
    const auto all = allAppLocales();
    // These four texts are the same in every language, English included. The same four keys open
    // the list in sameWordAsEnglish, and both places have to change together: a key translated in
    // one language would otherwise fail one test or the other.
    for (AppLocale l : all) {
        add({l}, "appName", "Vistafold");
        add({l}, "namePlusCount", "{name} + {n}");
        add({l}, "nameNumber", "{name} #{n}");
        add({l}, "ipLabel", "IP");
    }

    // Common words, home, tray and language.
    add({L::cs, L::de, L::fi, L::fr, L::it, L::ja, L::nl, L::pl, L::pt, L::ro, L::sv}, "ok", "OK");
    // Written in Greek letters, although it looks like the Latin "OK". For that reason Greek is
    // not listed with "ok" in sameWordAsEnglish; Latin letters in the catalog would fail both this
    // entry and that test. The Cyrillic line below works the same way.
    add({L::el}, "ok", "ΟΚ");
    add({L::ru, L::uk}, "ok", "ОК");
    add({L::es}, "error", "Error");
    add({L::de, L::sv}, "languageSystem", "System");
    add({L::zhHans}, "languageSystem", "系统默认");
    add({L::zhHant}, "languageSystem", "系統預設");
    add({L::fr, L::id, L::it, L::nl, L::pl, L::pt}, "menu", "Menu");
    add({L::de}, "show", "Show");
    add({L::nl}, "recent", "Recent");
    add({L::ja, L::zhHant}, "set", "設定");
    add({L::ko}, "set", "설정");
    add({L::zhHans}, "set", "设置");
    add({L::el}, "retry", "Επανάληψη");
    add({L::cs}, "refresh", "Obnovit");

    // About and welcome.
    add({L::it}, "homepage", "Homepage");
    // The three spellings follow the endings that punctuation() demands: ": {name}" in general, a
    // blank before the colon in French and a full-width colon in Traditional Chinese.
    add({L::en, L::de, L::sv}, "version", "Version: {name}");
    add({L::fr}, "version", "Version : {name}");
    add({L::zhHant}, "version", "版本：{name}");

    // Appearance.
    add({L::de, L::sv}, "themeSystem", "System");
    // The adjective agrees with its noun, feminine for the theme and masculine for the language.
    // That is why Russian is the exception in the themeSystem and languageSystem pair of
    // sharedTexts. The two Romanian colour texts below differ in gender in the same manner.
    add({L::ru}, "themeSystem", "Системная");
    add({L::ru}, "languageSystem", "Системный");
    add({L::ro}, "colorCustom", "Personalizată");
    add({L::ro}, "colorPickerCustom", "Personalizat");
    add({L::ru}, "colorCustom", "Пользовательский");
    add({L::ru}, "colorPickerCustom", "Свой цвет");
    add({L::de, L::fr}, "colorPalette", "Palette");

    // Settings and network settings.
    add({L::el}, "colorsAndUi", "Χρώματα & Εμφάνιση");
    add({L::fr}, "application", "Application");
    add({L::cs, L::de, L::fr, L::id, L::pl, L::ro, L::sv}, "portLabel", "Port");
    add({L::tr}, "portLabel", "Bağlantı Noktası");

    // Devices.
    add({L::ar}, "deviceOffline", "الجهاز {name} غير متصل");
    add({L::el}, "deviceOffline", "Η συσκευή {name} είναι εκτός σύνδεσης");
    add({L::nl}, "deviceOffline", "{name} is offline");
    // The Czech suffix fits every number, so one wording serves all three forms. Each form still
    // has to be present, because pluralFormsOfEachLanguage wants exactly the forms of the
    // language.
    add({L::cs}, "usedTimes", "Použito {n}krát", {"one", "few", "other"});
    add({L::de}, "usedTimes", "{n}-mal verwendet", {"one", "other"});
    // Romanian puts "de" between the number and the noun from 20 on, which is what sets "other"
    // apart from "few": 5 reads "Utilizat de 5 ori" and 20 reads "Utilizat de 20 de ori". The
    // first "de" belongs to the phrase and stands in both.
    add({L::ro}, "usedTimes", "Utilizat {n} dată", {"one"});
    add({L::ro}, "usedTimes", "Utilizat de {n} ori", {"few"});
    add({L::ro}, "usedTimes", "Utilizat de {n} de ori", {"other"});
    // The Arabic zero and two forms say the amount in words and leave {n} out, which
    // parametersOfEveryForm requires. The dual noun already means two, so a number beside it would
    // say it twice.
    add({L::ar}, "usedTimes", "لم يتم الاستخدام", {"zero"});
    add({L::ar}, "usedTimes", "استُخدم {n} مرة", {"one"});
    add({L::ar}, "usedTimes", "مُستخدمة مرتين", {"two"});
    add({L::zhHans, L::zhHant}, "usedTimes", "已使用 {n} 次", {"other"});

    // Pairing.
    add({L::ja}, "pairWithQuestion", "{name} とペアリングしますか？");
    add({L::ko}, "pairWithQuestion", "{name} 기기와 페어링할까요?");
    add({L::tr}, "pairWithQuestion", "{name} ile eşleşilsin mi?");
    add({L::de}, "pairingRequestSent", "Kopplungsanfrage an {name} gesendet");
    add({L::zhHans}, "pairingRequestSent", "已向 {name} 发送配对请求");
    add({L::ja}, "pairingRequestSent", "{name} にペアリング要求を送信しました");
    add({L::ko}, "pairingRequestSent", "{name} 기기에 페어링 요청을 보냄");
    add({L::tr}, "pairingRequestSent", "{name} cihazına eşleşme isteği gönderildi");
    add({L::zhHans}, "waitingForApproval", "正在等待 {name} 的批准");
    add({L::zhHant}, "waitingForApproval", "正在等待 {name} 核准");
    add({L::ja}, "waitingForApproval", "{name} の承認を待っています");
    add({L::ko}, "waitingForApproval", "{name} 기기의 승인을 기다리는 중");
    add({L::tr}, "waitingForApproval", "{name} üzerinde onay bekleniyor");
    add({L::de}, "pairedWith", "Mit {name} gekoppelt");
    add({L::fi}, "pairedWith", "Pariliitetty laitteen {name} kanssa");
    add({L::zhHans}, "pairedWith", "已与 {name} 配对");
    add({L::zhHant}, "pairedWith", "已與 {name} 配對");
    add({L::ja}, "pairedWith", "{name} とペアリングしました");
    add({L::ko}, "pairedWith", "{name} 기기와 페어링됨");
    add({L::tr}, "pairedWith", "{name} ile eşleşildi");
    add({L::de}, "pairFailed", "Kopplung mit {name} nicht möglich");
    add({L::fi}, "pairFailed", "Laitteen {name} kanssa ei voitu muodostaa pariliitosta");
    add({L::zhHans}, "pairFailed", "无法与 {name} 配对");
    add({L::zhHant}, "pairFailed", "無法與 {name} 配對");
    add({L::ja}, "pairFailed", "{name} とペアリングできませんでした");
    add({L::ko}, "pairFailed", "{name} 기기와 페어링할 수 없습니다");
    add({L::tr}, "pairFailed", "{name} ile eşleşilemedi");

    // Show.
    add({L::cs}, "showStartFailed", "Na zařízení {name} se nepodařilo spustit prezentaci");
    add({L::de}, "showStartFailed", "Die Show konnte auf {name} nicht gestartet werden");
    add({L::ja}, "showStartFailed", "{name} でスライドショーを開始できませんでした");
    add({L::ko}, "showStartFailed", "{name} 기기에서 쇼를 시작할 수 없습니다");
    add({L::tr}, "showStartFailed", "{name} üzerinde gösteri başlatılamadı");
    add({L::zhHans}, "showStartFailed", "无法在 {name} 上发起演示");
    add({L::zhHant}, "showStartFailed", "無法在 {name} 上開始展示");
    // The adjacent literals join into one sentence without a blank or line break between them; the
    // split only keeps the source lines short.
    add({L::ja}, "showCloseUnconfirmed",
        "{name}"
        "でスライドショーが閉じたことを確認できませんでした。接続を確認して、もう一度お試しください"
        "。");
    add({L::ko}, "showCloseUnconfirmed",
        "{name} 기기에서 슬라이드쇼가 닫혔는지 확인할 수 없습니다. 연결을 확인하고 다시 "
        "시도하세요.");
    add({L::tr}, "showCloseUnconfirmed",
        "{name} üzerinde slayt gösterisinin kapatıldığı doğrulanamadı. Bağlantıyı kontrol edip "
        "tekrar deneyin.");
    add({L::ar}, "secondsCount", "ثانيتان", {"two"});
    add({L::ro}, "secondsCount", "{n} secunde", {"few"});
    add({L::ro}, "secondsCount", "{n} de secunde", {"other"});
    // The unit stands apart from the number here, so the Romanian "de" has to be part of the unit:
    // "de secunde" goes with the "{n} de secunde" of secondsCount.
    add({L::ro}, "secondsUnit", "secunde", {"few"});
    add({L::ro}, "secondsUnit", "de secunde", {"other"});
    add({L::tr}, "secondsUnit", "saniye", {"one", "other"});
    add({L::tr}, "secondsCount", "{n} saniye", {"one", "other"});
    add({L::ja, L::zhHans, L::zhHant}, "secondsCount", "{n} 秒", {"other"});
    add({L::ko}, "secondsCount", "{n}초", {"other"});
    add({L::de, L::fr, L::it, L::pt}, "transitionZoom", "Zoom");
    add({L::cs, L::id, L::nl, L::ro}, "interval", "Interval");
    add({L::fr}, "transition", "Transition");

    // Player and remote control.
    add({L::it}, "nextPhoto", "Successivo");
    add({L::pl}, "nextPhoto", "Następne");
    add({L::ro}, "nextPhoto", "Înainte");
    add({L::tr}, "nextPhoto", "Sonraki");
    add({L::zhHans}, "nextPhoto", "下一张");
    add({L::zhHant}, "nextPhoto", "下一張");
    add({L::zhHans}, "previous", "上一张");
    add({L::zhHant}, "previous", "上一張");
    add({L::de, L::fr}, "pause", "Pause");
    add({L::de}, "autoplayLabel", "Autoplay");

    // Recent.
    add({L::ko}, "rename", "이름 변경");
    add({L::nl}, "rename", "Naam wijzigen");
    add({L::de}, "moreCount", "+{n} weitere");
    add({L::ko}, "moreCount", "+{n}장 더 보기");
    // Dutch, Romanian, Russian, Ukrainian and both Chinese scripts do not follow the "+{n} words"
    // pattern that orderOfPieces checks elsewhere, so their wording is fixed here. Each
    // moreCountLink must be the moreCount text plus " ≫"; a change to one line of such a pair
    // needs the same change in the other.
    add({L::nl}, "moreCount", "nog +{n}");
    add({L::nl}, "moreCountLink", "nog +{n} ≫");
    add({L::ro}, "moreCount", "+ încă {n}");
    add({L::ro}, "moreCountLink", "+ încă {n} ≫");
    add({L::ru}, "moreCount", "Ещё +{n}");
    add({L::ru}, "moreCountLink", "Ещё +{n} ≫");
    add({L::uk}, "moreCount", "ще {n}");
    add({L::uk}, "moreCountLink", "ще {n} ≫");
    add({L::zhHans}, "moreCount", "还有 {n} 张");
    add({L::zhHans}, "moreCountLink", "还有 {n} 张 ≫");
    add({L::zhHant}, "moreCount", "還有 +{n} 張");
    add({L::zhHant}, "moreCountLink", "還有 +{n} 張 ≫");
    add({L::de}, "deleteNameQuestion", "{name} löschen?");
    add({L::ja}, "deleteNameQuestion", "{name} を削除しますか？");
    add({L::ko}, "deleteNameQuestion", "{name} 기기를 삭제하시겠습니까?");
    add({L::nl}, "deleteNameQuestion", "{name} verwijderen?");
    add({L::tr}, "deleteNameQuestion", "{name} silinsin mi?");
    add({L::el}, "albumWillBeRemoved", "Το “{name}” θα αφαιρεθεί από τα Πρόσφατα.");
    add({L::zhHans}, "albumWillBeRemoved", "将从“最近”中移除“{name}”。");
    add({L::ar}, "albumsWillBeRemovedCount", "لن تتم إزالة أي ألبومات من العناصر الأخيرة.",
        {"zero"});
    add({L::ar}, "albumsWillBeRemovedCount", "ستتم إزالة ألبومين من العناصر الأخيرة.", {"two"});
    add({L::es}, "albumsWillBeRemovedCount", "Se eliminará {n} álbum de Recientes.", {"one"});
    add({L::es}, "albumsWillBeRemovedCount", "Se eliminarán {n} álbumes de Recientes.", {"other"});
    add({L::zhHans}, "albumsWillBeRemovedCount", "将从“最近”中移除 {n} 个相册。", {"other"});
    add({L::it}, "pin", "Aggiungi ai preferiti");
    add({L::it}, "unpin", "Rimuovi dai preferiti");

    // Network log and information.
    const std::initializer_list<std::pair<AppLocale, const char*>> logTitles{
        {L::ar, "سجل ومعلومات الشبكة"},   {L::es, "Registro de red e información"},
        {L::it, "Log di rete e info"},    {L::ja, "ネットワークログと情報"},
        {L::ko, "네트워크 로그 및 정보"}, {L::ru, "Сетевой журнал и информация"},
        {L::sv, "Nätverkslogg & info"},   {L::uk, "Мережевий журнал та інформація"},
        {L::zhHans, "网络日志与信息"},
    };
    for (const auto& [l, title] : logTitles) {
        add({l}, "networkLogAndInfo", title);
    }
    add({L::de}, "networkLogAndInfoTitle", "Netzwerkprotokoll & Info");
    add({L::de}, "networkLogAndInfo", "Netzwerkprotokoll & -info");
    add({L::fr}, "networkLogAndInfoTitle", "Journal réseau & infos");
    add({L::fr}, "networkLogAndInfo", "Journal et infos réseau");
    add({L::cs, L::de, L::el, L::fi, L::fr, L::id, L::it, L::ja, L::ko, L::nl, L::pl, L::ro, L::sv,
         L::tr, L::zhHans, L::zhHant},
        "os", "OS");
    add({L::es, L::pt}, "os", "SO");
    add({L::ru, L::uk}, "os", "ОС");
    add({L::ar}, "os", "نظام التشغيل");

    // Photos and albums.
    add({L::el}, "albums", "Άλμπουμ");
    add({L::id, L::it, L::sv}, "albums", "Album");
    add({L::ja}, "albums", "アルバム");
    add({L::ko}, "albums", "앨범");
    add({L::zhHans}, "albums", "相册");
    add({L::zhHant}, "albums", "相簿");
    add({L::cs, L::de, L::fr, L::nl, L::pl, L::ro}, "album", "Album");
    add({L::pl}, "albums", "Albumy");
    add({L::fr, L::nl}, "albums", "Albums");
    add({L::ar}, "sortPhotoCount", "الصور");
    add({L::ko}, "sortPhotoCount", "사진 수");
    add({L::ru}, "sortPhotoCount", "По количеству фото");
    add({L::uk}, "sortPhotoCount", "За фотографіями");
    add({L::zhHans}, "sortPhotoCount", "照片数");
    add({L::zhHant}, "sortPhotoCount", "相片數");
    add({L::ru}, "sortName", "По имени");
    add({L::ru}, "sortDate", "По дате");
    add({L::uk}, "sortName", "За назвою");
    add({L::uk}, "sortDate", "За датою");
    add({L::de}, "sortName", "Name");
    add({L::fr}, "sortDate", "Date");
    add({L::fr}, "photos", "Photos");
    add({L::de}, "photos", "Fotos");
    add({L::ru}, "photos", "Фото");
    // The two keys have equal wording in these forms, so one loop fixes them together. The Polish
    // "other" form is kept out of it, because there the keys differ.
    for (const char* key : {"photoCount", "photoCount2"}) {
        add({L::fr}, key, "{n} photo", {"one"});
        add({L::fr}, key, "{n} photos", {"other"});
        add({L::it}, key, "{n} foto", {"one", "other"});
        add({L::ru}, key, "{n} фото", {"one", "few", "many", "other"});
        add({L::pl}, key, "{n} zdjęcie", {"one"});
        add({L::pl}, key, "{n} zdjęcia", {"few"});
        add({L::pl}, key, "{n} zdjęć", {"many"});
        add({L::ko}, key, "사진 {n}장", {"other"});
        add({L::ar}, key, "لا توجد صور", {"zero"});
        add({L::ar}, key, "صورتان", {"two"});
    }
    // The one place where the two photo counts part: "zdjęcia" here and "zdjęć" in photoCount2.
    // keysThatShareTheirText insists on this difference, so making the two alike would fail there
    // as well as here.
    add({L::pl}, "photoCount", "{n} zdjęcia", {"other"});
    add({L::pl}, "photoCount2", "{n} zdjęć", {"other"});
    add({L::ja}, "photoCount", "{n} 枚の写真", {"other"});
    add({L::ro}, "photoCount", "{n} de fotografii", {"other"});
    add({L::ru}, "photosSelectedCount", "Выбрано {n} фото", {"one", "few", "many", "other"});
    add({L::cs}, "photosSelectedCount", "Vybrána {n} fotka", {"one"});
    add({L::cs}, "photosSelectedCount", "Vybrány {n} fotky", {"few"});
    add({L::cs}, "photosSelectedCount", "Vybráno {n} fotek", {"other"});
    add({L::el}, "photosSelectedCount", "Επιλέχθηκε {n} φωτογραφία", {"one"});
    add({L::el}, "photosSelectedCount", "Επιλέχθηκαν {n} φωτογραφίες", {"other"});
    add({L::zhHans}, "photosSelectedCount", "已选择 {n} 张照片", {"other"});
    add({L::es}, "unavailableSkippedCount", "Se omitió {n} foto no disponible", {"one"});
    add({L::es}, "unavailableSkippedCount", "Se omitieron {n} fotos no disponibles", {"other"});
    add({L::ja}, "unavailableSkippedCount", "利用できない写真が {n} 枚スキップされました",
        {"other"});
    add({L::ja}, "albumUnavailableCount",
        "このアルバムには利用できない写真が {n} 枚含まれています。", {"other"});
    add({L::ar}, "albumUnavailableCount", "لا يحتوي هذا الألبوم على صور غير متوفرة.", {"zero"});
    add({L::ar}, "albumUnavailableCount", "يحتوي هذا الألبوم على صورتين غير متوفرتين.", {"two"});
    add({L::ar}, "selectionUnavailableCount", "لا يحتوي التحديد على صور غير متوفرة.", {"zero"});
    add({L::ar}, "selectionUnavailableCount", "يحتوي التحديد على صورتين غير متوفرتين.", {"two"});
    add({L::ar}, "photosSelectedCount", "لم يتم تحديد أي صور", {"zero"});
    add({L::ar}, "photosSelectedCount", "تم تحديد صورتين", {"two"});
    add({L::ar}, "unavailableSkippedCount", "لم يتم تخطي أي صور غير متوفرة", {"zero"});
    add({L::ar}, "unavailableSkippedCount", "تم تخطي صورتين غير متوفرتين", {"two"});
    return given;
}

// The last two entries of deviceTypeNames; the first five are the platform
// names in every language.
struct DeviceTypeLabels {
    AppLocale locale;
    // Compared with entry 5 of deviceTypeNames, counted from zero.
    const char* unknown;
    // Compared with entry 6, which must also equal the text of the separate key thisDevice in the
    // same language.
    const char* thisDevice;
};

// Has one row for each of the 22 languages. givenTexts searches it for its own language and checks
// nothing when no row fits, so a new language needs a row here for its two labels to be covered.
const QList<DeviceTypeLabels>& deviceTypeLabels() {
    static const QList<DeviceTypeLabels> labels{
        {L::en, "Unknown", "This Device"},
        {L::ar, "غير معروف", "هذا الجهاز"},
        {L::cs, "Neznámé", "Toto zařízení"},
        {L::de, "Unbekannt", "Dieses Gerät"},
        {L::el, "Άγνωστη", "Αυτή η συσκευή"},
        {L::es, "Desconocido", "Este dispositivo"},
        {L::fi, "Tuntematon", "Tämä laite"},
        {L::fr, "Inconnu", "Cet appareil"},
        {L::id, "Tidak diketahui", "Perangkat Ini"},
        {L::it, "Sconosciuto", "Questo dispositivo"},
        {L::ja, "不明", "このデバイス"},
        {L::ko, "알 수 없음", "이 기기"},
        {L::nl, "Onbekend", "Dit apparaat"},
        {L::pl, "Nieznane", "To urządzenie"},
        {L::pt, "Desconhecido", "Este Dispositivo"},
        {L::ro, "Necunoscut", "Acest dispozitiv"},
        {L::ru, "Неизвестно", "Это устройство"},
        {L::sv, "Okänd", "Den här enheten"},
        {L::tr, "Bilinmeyen", "Bu Cihaz"},
        {L::uk, "Невідомо", "Цей пристрій"},
        {L::zhHans, "未知", "本设备"},
        {L::zhHant, "未知", "此裝置"},
    };
    return labels;
}

// The keys whose text reads like the English one because the language uses
// the same word; anywhere else such a text is one left untranslated.
QStringList sameWordAsEnglish(AppLocale l) {
    // Holds for every language, so the switch below adds only what is special to one. Each key
    // listed must really equal the English text: untranslatedOnlyWhereTheWordIsTheSame also
    // reports a listed key whose text differs.
    QStringList keys{u("appName"), u("namePlusCount"), u("nameNumber"), u("ipLabel")};
    auto add = [&keys](std::initializer_list<const char*> more) {
        for (const char* key : more) {
            keys << u(key);
        }
    };
    // Names every language and has no default label, so a compiler can point out a new one. A
    // counted text belongs in a list as soon as one of its forms equals the English form, even if
    // its other forms differ.
    switch (l) {
        case L::cs:
            add({"ok", "interval", "portLabel", "os", "album"});
            break;
        case L::de:
            add({"ok", "languageSystem", "themeSystem", "show", "version", "colorPalette",
                 "portLabel", "transitionZoom", "pause", "autoplayLabel", "os", "sortName",
                 "album"});
            break;
        case L::el:
        case L::ko:
        case L::tr:
        case L::zhHans:
        case L::zhHant:
            add({"os"});
            break;
        case L::es:
            add({"error"});
            break;
        case L::fi:
        case L::ja:
            add({"ok", "os"});
            break;
        case L::fr:
            // The photo keys hang together: French "photos" reads "Photos" as in English, and
            // sortPhotoCount shares that text in both languages, so it is listed too. The two
            // photo counts are here because of forms such as "{n} photos".
            add({"ok", "menu", "colorPalette", "application", "portLabel", "transitionZoom",
                 "transition", "pause", "os", "sortDate", "photos", "sortPhotoCount", "albums",
                 "album", "photoCount", "photoCount2"});
            break;
        case L::id:
            add({"menu", "portLabel", "interval", "os", "album"});
            break;
        case L::it:
            add({"ok", "menu", "homepage", "transitionZoom", "os", "album"});
            break;
        case L::nl:
            // deviceOffline is a whole sentence that happens to be the same in both languages,
            // "{name} is offline", and not one left untranslated.
            add({"ok", "menu", "recent", "interval", "deviceOffline", "os", "albums", "album"});
            break;
        case L::pl:
            add({"ok", "menu", "portLabel", "os", "album"});
            break;
        case L::pt:
            add({"ok", "menu", "transitionZoom"});
            break;
        case L::ro:
            add({"ok", "portLabel", "interval", "os", "album"});
            break;
        case L::sv:
            add({"ok", "languageSystem", "themeSystem", "version", "portLabel", "os", "album"});
            break;
        case L::ar:
        case L::en:
        case L::ru:
        case L::uk:
            break;
    }
    return keys;
}

// Where a piece sits in a text.
enum class Place { absent, first, middle, last };

// Classifies by the whole text and not by the nearest word. In "{name} + {n}" the name is first
// and the count last; in "{name} löschen?" the name is first; in "Zoom {name}!" it would be
// middle, because the mark follows it.
Place placeOf(const QString& text, const QString& piece) {
    if (!text.contains(piece)) {
        return Place::absent;
    }
    // The start is tested before the end, so a text that consists of the piece alone, or that has
    // it at both ends, counts as first.
    if (text.startsWith(piece)) {
        return Place::first;
    }
    return text.endsWith(piece) ? Place::last : Place::middle;
}

// Written with its braces, exactly as it stands in a catalog text before a value is put in. kCount
// is the same for the number, and its length of three is used to find the character after a
// leading count.
const QString kName = QStringLiteral("{name}");
const QString kCount = QStringLiteral("{n}");

// The marks that open and close a question or a quotation.
struct Marks {
    // Left empty for questions in languages that mark only the end. startsWith accepts an empty
    // opening for any text, so the caller needs no special case.
    QString opening;
    QString closing;
};

// The marks are what a text must begin and end with. Greek asks with a semicolon, Spanish opens
// the question as well, and the French entry carries the blank as part of its closing mark, so
// that endsWith checks both at once.
Marks questionMarks(AppLocale l) {
    switch (l) {
        case L::ar:
            return {{}, u("؟")};
        case L::el:
            return {{}, u(";")};
        case L::es:
            return {u("¿"), u("?")};
        case L::fr:
            return {{}, u(" ?")};
        case L::ja:
        case L::zhHans:
        case L::zhHant:
            return {{}, u("？")};
        default:
            return {{}, u("?")};
    }
}

// The marks in which a language quotes a label inside a sentence.
Marks quotationMarks(AppLocale l) {
    // Used for labels quoted inside a sentence. The name of an album in albumWillBeRemoved follows
    // other marks in the languages of the default branch and in none of the others listed here
    // except where orderOfPieces says so, which is why that test has its own switch.
    switch (l) {
        case L::cs:
        case L::de:
            return {u("„"), u("“")};
        case L::pl:
        case L::ro:
            return {u("„"), u("”")};
        case L::fr:
            return {u("« "), u(" »")};
        case L::ru:
        case L::uk:
            return {u("«"), u("»")};
        case L::ja:
        case L::zhHant:
            return {u("「"), u("」")};
        case L::zhHans:
            return {u("“"), u("”")};
        default:
            return {u("\""), u("\"")};
    }
}

// What follows the name in "name: message" texts.
QString nameSeparator(AppLocale l) {
    // Gives the whole separator including its blanks, so a text can be tested in one step:
    // "{name}: " in most languages, "{name} : " in French, and "{name}：" in Chinese, whose
    // full-width colon takes no blank.
    if (isChinese(l)) {
        return u("：");
    }
    return l == L::fr ? u(" : ") : u(": ");
}

// The word for port in a field caption: "#port (…)" and "IP[:port] (…)".
QString portWordAfterHash(const QString& caption) {
    // Captures everything after "#" up to a blank or an opening bracket, half-width or full-width:
    // "#port (…)" gives "port". A caption of another shape gives an empty string, which
    // keptLiterals reports before it compares the two captions.
    static const QRegularExpression word(QStringLiteral("^#([^\\s(（]+)"));
    return word.match(caption).captured(1);
}

QString portWordInBrackets(const QString& caption) {
    // Captures what stands between "IP[:" and the next "]", so "IP[:port] (…)" gives "port". Like
    // its neighbour it returns an empty string when the caption does not have this frame.
    static const QRegularExpression word(QStringLiteral("^IP\\[:([^\\]]+)\\]"));
    return word.match(caption).captured(1);
}

}  // namespace

// Qt Test runs each check once per row of the table that the slot with the same name and the
// suffix _data fills. A check fetches its language, loads that catalog, gathers findings and
// reports them all at the end, so no check depends on another having run. The checks read absent
// entries as empty, so one missing key can show up in several of them.
class TestCatalogData : public QObject {
    Q_OBJECT
  private slots:
    void everyKeyInEveryLanguage_data() { addLanguageRows(); }
    void everyKeyInEveryLanguage();
    void pluralFormsOfEachLanguage_data() { addLanguageRows(); }
    void pluralFormsOfEachLanguage();
    void parametersOfEveryForm_data() { addLanguageRows(); }
    void parametersOfEveryForm();
    void keysThatShareTheirText_data() { addLanguageRows(); }
    void keysThatShareTheirText();
    void givenTexts_data() { addLanguageRows(); }
    void givenTexts();
    // Leaves English out, because compared with itself every text would count as untranslated.
    void untranslatedOnlyWhereTheWordIsTheSame_data() { addLanguageRows(false); }
    void untranslatedOnlyWhereTheWordIsTheSame();
    void orderOfPieces_data() { addLanguageRows(); }
    void orderOfPieces();
    void punctuation_data() { addLanguageRows(); }
    void punctuation();
    void keptLiterals_data() { addLanguageRows(); }
    void keptLiterals();

  private:
    // The column name and type must match the QFETCH(AppLocale, locale) in each test, or the fetch
    // aborts the run. The language tag is the name of the row, so a single language can be run by
    // giving the test function and the tag on the command line.
    static void addLanguageRows(bool withEnglish = true) {
        QTest::addColumn<AppLocale>("locale");
        for (AppLocale l : allAppLocales()) {
            if (withEnglish || l != L::en) {
                QTest::newRow(qPrintable(appLocaleTag(l))) << l;
            }
        }
    }
};

// Compares in both directions: the first loop finds keys that are missing or of the wrong kind,
// section or layout, the second finds keys that English does not have. The other tests mostly walk
// the English keys and would not notice a surplus one.
void TestCatalogData::everyKeyInEveryLanguage() {
    QFETCH(AppLocale, locale);
    const Catalog file = catalogFile(locale);
    const Catalog english = englishFile();
    Findings findings;
    for (auto it = english.data->texts.cbegin(); it != english.data->texts.cend(); ++it) {
        const QString& key = it.key();
        if (!file.has(key)) {
            findings.expect(false, key, u("missing"));
            // Stops at one finding for a missing key; the default-made entry would otherwise add
            // misleading ones about its kind and section.
            continue;
        }
        const CatalogText own = file.entry(key);
        // The later tests choose their checks by the English kind and read the matching member of
        // the entry, so an entry of another kind would be judged by the wrong member there.
        findings.expect(own.kind == it->kind, key, u("not of the English kind"));
        findings.expect(own.section == it->section, key, u("belongs in ") + it->section);
        // True when any form or entry of the English text has a line break. Every string of the
        // translation is then held to that, so a break cannot be missing from just one plural
        // form.
        const bool englishBreaksLines = stringsOf(*it).join(QString()).contains(u'\n');
        for (const QString& text : stringsOf(own)) {
            findings.expect(!text.isEmpty(), key, u("empty text"));
            findings.expect(text.trimmed() == text, key, u("blank at the start or end"));
            findings.expect(text.contains(u'\n') == englishBreaksLines, key,
                            u("line breaks where the English text has none, or none where it "
                              "has them"));
        }
    }
    for (auto it = file.data->texts.cbegin(); it != file.data->texts.cend(); ++it) {
        findings.expect(english.has(it.key()), it.key(), u("not an English key"));
    }
    // Five platform names and two translated labels. Other tests read these entries by position,
    // so the number and the order both matter.
    findings.expect(file.items("deviceTypeNames").size() == 7, "deviceTypeNames",
                    u("not seven entries"));
    VERIFY_NO_FINDINGS(findings);
}

void TestCatalogData::pluralFormsOfEachLanguage() {
    QFETCH(AppLocale, locale);
    const Catalog file = catalogFile(locale);
    const Catalog english = englishFile();
    // Ends the row at once when the forms declared by the catalog are wrong. The loops over
    // data->pluralForms in the other tests rely on this list, and the details below would only
    // repeat the same mistake for each key.
    QCOMPARE(file.data->pluralForms, languageForms(locale));
    Findings findings;
    for (auto it = english.data->texts.cbegin(); it != english.data->texts.cend(); ++it) {
        if (it->kind != CatalogTextKind::plural) {
            continue;
        }
        QList<PluralForm> forms;
        for (PluralForm f : kAllForms) {
            if (file.entry(it.key()).forms.has(f)) {
                forms << f;
            }
        }
        // The comparison covers both directions: a form that is absent and a form that the
        // language does not use are each a finding. A Polish text without "many" fails, and so
        // does a Japanese one with "one".
        findings.expect(forms == languageForms(locale), it.key(),
                        u("does not define exactly the forms of the language"));
    }

    // Forms that read the same text in a language.
    struct SameForms {
        // An initializer_list only refers to its elements and does not own them. They live as long
        // as the local array and photoKeys below, so the table must be used within this function
        // and not be returned or stored elsewhere.
        std::initializer_list<AppLocale> locales;
        std::initializer_list<const char*> keys;
        std::initializer_list<PluralForm> forms;
    };
    // A named list, because the Turkish row uses all six keys. It must outlive sameForms, whose
    // row refers to the same elements.
    const std::initializer_list<const char*> photoKeys{"photoCount",
                                                       "photoCount2",
                                                       "photosSelectedCount",
                                                       "albumUnavailableCount",
                                                       "selectionUnavailableCount",
                                                       "unavailableSkippedCount"};
    // Each row means that, in each of its languages, all the forms listed read alike for each of
    // its keys. The photo keys are missing from the Polish row for a reason: photoCount has
    // "zdjęć" for many and "zdjęcia" for other. The Arabic row ties the zero form of secondsCount
    // to the one form, which is why that zero form shows the count.
    const SameForms sameForms[]{
        {{L::pl, L::ru, L::uk},
         {"secondsUnit", "secondsCount", "albumsWillBeRemovedCount"},
         {P::many, P::other}},
        {{L::ar}, {"secondsUnit", "secondsCount"}, {P::zero, P::one, P::many, P::other}},
        {{L::tr}, {"secondsUnit", "secondsCount"}, {P::one, P::other}},
        {{L::tr}, photoKeys, {P::one, P::other}},
        {{L::sv, L::tr}, {"albumsWillBeRemovedCount"}, {P::one, P::other}},
        {{L::de, L::fr, L::nl, L::tr}, {"usedTimes"}, {P::one, P::other}},
    };
    for (const SameForms& same : sameForms) {
        if (!among(locale, same.locales)) {
            continue;
        }
        for (const char* key : same.keys) {
            // The first form listed is the reference for the others. The loop compares it with
            // itself too, which cannot fail and saves a special case.
            const QString first = file.form(key, *same.forms.begin());
            for (PluralForm f : same.forms) {
                findings.expect(
                    file.form(key, f) == first, key,
                    pluralFormName(f) + u(" differs from ") + pluralFormName(*same.forms.begin()));
            }
        }
    }
    VERIFY_NO_FINDINGS(findings);
}

// A parameter lost in translation would leave a value out of the sentence, and a misspelled one
// would not be replaced. Plain texts use the set that the loader stored; counted texts are taken
// apart form by form, since a mistake may sit in one form only.
void TestCatalogData::parametersOfEveryForm() {
    QFETCH(AppLocale, locale);
    const Catalog file = catalogFile(locale);
    const Catalog english = englishFile();
    Findings findings;
    for (auto it = english.data->texts.cbegin(); it != english.data->texts.cend(); ++it) {
        const QString& key = it.key();
        const CatalogText own = file.entry(key);
        switch (it->kind) {
            case CatalogTextKind::plain:
                findings.expect(own.parameters == it->parameters, key,
                                u("other parameters than the English text"));
                break;
            case CatalogTextKind::list:
                for (const QString& item : own.items) {
                    // List entries take no parameters, so a brace in one would be shown to the
                    // user as it stands.
                    findings.expect(!item.contains(u'{') && !item.contains(u'}'), key,
                                    u("a list entry with braces"));
                }
                break;
            case CatalogTextKind::plural:
                // Walks the forms that the catalog declares. A declared form without a text reads
                // as empty and so has no parameters, which is a finding wherever the English text
                // has some.
                for (PluralForm f : file.data->pluralForms) {
                    // The Arabic zero and two forms spell the number out in
                    // words, except the zero form of secondsCount, which
                    // reads like the one form.
                    const bool spelledOut =
                        locale == L::ar &&
                        (f == P::two || (f == P::zero && key != QStringLiteral("secondsCount")));
                    // Begins with the English set and takes only the count away for spelled-out
                    // forms, so any other parameter is still required. For a text such as
                    // secondsUnit, which has no {n}, removing it changes nothing.
                    QSet<QString> expected = it->parameters;
                    if (spelledOut) {
                        expected.remove(QStringLiteral("n"));
                    }
                    findings.expect(
                        patternParameters(file.form(key, f)) == expected, key,
                        pluralFormName(f) + (spelledOut ? u(" form must not show the count")
                                                        : u(" form has other parameters "
                                                            "than the English text")));
                }
                break;
        }
    }
    VERIFY_NO_FINDINGS(findings);
}

void TestCatalogData::keysThatShareTheirText() {
    QFETCH(AppLocale, locale);
    const Catalog file = catalogFile(locale);
    Findings findings;
    for (const SharedText& pair : sharedTexts()) {
        const bool shared = pair.locales.contains(locale);
        const QString a = file.text(pair.key);
        const QString b = file.text(pair.other);
        // Comparing the two truth values covers both faults in one line: texts that differ
        // although the language is listed, and texts that are equal although it is not.
        findings.expect((a == b) == shared, pair.key,
                        (shared ? u("must read the text of ") : u("must not read the text of ")) +
                            u(pair.other));
    }

    // No other two keys read the same text.
    QHash<QString, QStringList> keysByText;
    // Groups the keys by their text, so that only keys with equal texts are compared. Counted
    // texts and lists stay out; they are checked for sameness further down.
    for (auto it = file.data->texts.cbegin(); it != file.data->texts.cend(); ++it) {
        if (it->kind == CatalogTextKind::plain) {
            keysByText[it->pattern] << it.key();
        }
    }
    for (const QStringList& keys : std::as_const(keysByText)) {
        // Goes through each pair once. Three keys with one text give the pairs 0-1, 0-2 and 1-2,
        // and each has to be in sharedTexts for this language.
        for (int i = 0; i < keys.size(); ++i) {
            for (int j = i + 1; j < keys.size(); ++j) {
                findings.expect(shareAText(locale, keys[i], keys[j]), keys[i],
                                u("reads the same text as ") + keys[j]);
            }
        }
    }

    // The album picker and the recent tab count photos alike, except for the
    // Polish other form.
    for (PluralForm f : file.data->pluralForms) {
        const bool same = file.form("photoCount", f) == file.form("photoCount2", f);
        // False just once, for the Polish form "other". There equality is the mistake, since the
        // two texts use different cases of the noun.
        const bool expected = !(locale == L::pl && f == P::other);
        findings.expect(same == expected, "photoCount2",
                        pluralFormName(f) + (expected ? u(" form differs from photoCount")
                                                      : u(" form equals photoCount")));
    }
    // The label appears both as an entry of the list and under a key of its own, and the two must
    // not drift apart. value(6) gives an empty text on a short list, so this reports a finding and
    // does not read past the end.
    findings.expect(file.items("deviceTypeNames").value(6) == file.text("thisDevice"),
                    "deviceTypeNames", u("entry 6 is not the text of thisDevice"));
    const Marks quotes = quotationMarks(locale);
    // The hint tells the user which label to look for, so it has to contain the label's present
    // wording, in the language's marks. Renaming the label without changing the hint fails here.
    findings.expect(
        file.text("serverUnreachableHint")
            .contains(quotes.opening + file.text("restartServerLabel") + quotes.closing),
        "serverUnreachableHint",
        u("does not quote restartServerLabel in ") + quotes.opening + quotes.closing);
    VERIFY_NO_FINDINGS(findings);
}

// The comparison is exact, down to blanks and the kind of quotation mark. A deliberate change of
// one of these wordings therefore needs the catalog and the table changed together.
void TestCatalogData::givenTexts() {
    QFETCH(AppLocale, locale);
    const Catalog file = catalogFile(locale);
    Findings findings;
    for (const Given& given : textsGivenWordForWord()) {
        if (given.locale != locale) {
            continue;
        }
        const QString expected = u(given.text);
        if (given.form) {
            // The name comes from the table and the result is dereferenced without a test, so each
            // form name there has to be one that pluralFormFromName knows.
            const PluralForm f = *pluralFormFromName(u(given.form));
            findings.expect(file.form(given.key, f) == expected, given.key,
                            u(given.form) + u(" form is not \"") + expected + u("\""));
        } else {
            findings.expect(file.text(given.key) == expected, given.key,
                            u("is not \"") + expected + u("\""));
        }
    }
    const QStringList names = file.items("deviceTypeNames");
    // mid() on a short list returns what there is, so the comparison fails in an orderly way. The
    // order is part of the check, because entries 5 and 6 are found by their position after these
    // names.
    findings.expect(
        names.mid(0, 5) == QStringList{u("Android"), u("iOS"), u("Mac"), u("Windows"), u("Linux")},
        "deviceTypeNames", u("the platform names changed"));
    for (const DeviceTypeLabels& labels : deviceTypeLabels()) {
        if (labels.locale == locale) {
            findings.expect(names.value(5) == u(labels.unknown), "deviceTypeNames",
                            u("entry 5 is not ") + u(labels.unknown));
            findings.expect(names.value(6) == u(labels.thisDevice), "deviceTypeNames",
                            u("entry 6 is not ") + u(labels.thisDevice));
        }
    }
    VERIFY_NO_FINDINGS(findings);
}

// Works both ways: a text equal to the English one must be listed in sameWordAsEnglish, and a
// listed one must be equal. The second half keeps the lists from holding keys that were translated
// later.
void TestCatalogData::untranslatedOnlyWhereTheWordIsTheSame() {
    QFETCH(AppLocale, locale);
    const Catalog file = catalogFile(locale);
    const Catalog english = englishFile();
    const QStringList allowed = sameWordAsEnglish(locale);
    Findings findings;
    for (auto it = english.data->texts.cbegin(); it != english.data->texts.cend(); ++it) {
        const QString& key = it.key();
        const CatalogText own = file.entry(key);
        bool same = false;
        switch (it->kind) {
            case CatalogTextKind::plain:
                same = own.pattern == it->pattern;
                break;
            case CatalogTextKind::plural:
                for (PluralForm f : kAllForms) {
                    // One equal form is enough. The has() test is needed because two absent forms
                    // would compare as equal and make, say, the missing "few" of a German text
                    // look untranslated. A form that only the translation has compares as
                    // different.
                    same = same || (own.forms.has(f) && own.forms[f] == it->forms[f]);
                }
                break;
            case CatalogTextKind::list:
                // Looks only at the two translated labels; the platform names before them are the
                // same in every language and would make every list look untranslated.
                same = own.items.value(5) == it->items.value(5) ||
                       own.items.value(6) == it->items.value(6);
                break;
        }
        // A finding arises only when the two answers differ, and the message then says which way
        // round it is.
        if (same != allowed.contains(key)) {
            findings.expect(false, key,
                            same ? u("reads like the English text")
                                 : u("differs from English where the word is the "
                                     "same"));
        }
    }
    VERIFY_NO_FINDINGS(findings);
}

// A value put in at the wrong place still leaves a text with the right parameters, so
// parametersOfEveryForm cannot see it. This test pins down the order, with the languages that
// deviate named at each rule.
void TestCatalogData::orderOfPieces() {
    QFETCH(AppLocale, locale);
    const Catalog file = catalogFile(locale);
    Findings findings;
    auto expectPlace = [&](const char* key, const QString& piece, Place expected,
                           const QString& what) {
        findings.expect(placeOf(file.text(key), piece) == expected, key, what);
    };
    // In these three languages the sentence opens with the device, its particle following the
    // name, as in "{name} ile eşleşildi". The others put words before the name in most of the
    // texts below.
    const bool nameFirstLanguage = among(locale, {L::ja, L::ko, L::tr});

    // Name first, in every language or in some.
    for (const char* key :
         {"pairDeclined", "pairBusy", "pairFailedError", "pairFailedInvalidResponse", "showBusy",
          "showNoPermission", "showNotPaired"}) {
        findings.expect(file.text(key).startsWith(kName + nameSeparator(locale)), key,
                        u("does not begin with the name and \"") + nameSeparator(locale) + u("\""));
    }
    // Accepts a text such as "{name}: … ({n})": the name opens it, and the number followed by a
    // closing bracket ends it. Checking the name and the number separately would not show that
    // nothing comes after the bracket.
    findings.expect(QRegularExpression(QStringLiteral("^\\{name\\}.*\\{n\\}\\)$"))
                        .match(file.text("pairFailedError"))
                        .hasMatch(),
                    "pairFailedError", u("not in the order name, text, number, \")\""));
    expectPlace("deviceOffline", kName,
                among(locale, {L::ar, L::el}) ? Place::middle : Place::first,
                u("name in the wrong place"));
    const bool productFirst = among(locale, {L::de, L::ja, L::ko, L::nl, L::tr});
    // Comparing the two truth values also demands that the remaining languages do not begin with
    // the product name, so the verb has to come first there.
    findings.expect((placeOf(file.text("showApp"), u("Vistafold")) == Place::first) == productFirst,
                    "showApp",
                    productFirst ? u("does not begin with the product name")
                                 : u("does not begin with the verb"));
    if (nameFirstLanguage) {
        for (const char* key :
             {"pairWithQuestion", "pairingRequestSent", "waitingForApproval", "pairedWith",
              "pairFailed", "showStartFailed", "showCloseUnconfirmed", "deleteNameQuestion"}) {
            expectPlace(key, kName, Place::first, u("does not begin with the name"));
        }
        findings.expect(file.text("activeSlideshowWillEndOnQuit").startsWith(u("Vistafold")),
                        "activeSlideshowWillEndOnQuit", u("does not begin with the product name"));
    } else {
        expectPlace("pairWithQuestion", kName, Place::middle, u("name not between two pieces"));
        expectPlace("showCloseUnconfirmed", kName, Place::middle, u("name not between two pieces"));
        const struct {
            const char* key;
            std::initializer_list<AppLocale> middle;
        } nameLast[]{
            {"pairingRequestSent", {L::de, L::zhHans}},
            {"waitingForApproval", {L::zhHans, L::zhHant}},
            {"pairedWith", {L::de, L::fi, L::zhHans, L::zhHant}},
            {"pairFailed", {L::de, L::fi, L::zhHans, L::zhHant}},
            {"showStartFailed", {L::cs, L::de, L::zhHans, L::zhHant}},
        };
        // For each key the name closes the text unless the language is listed as having words
        // after it. German "Mit {name} gekoppelt" is middle, while a text that ends in {name} is
        // last; a full stop added after the name would already turn last into middle.
        for (const auto& text : nameLast) {
            expectPlace(text.key, kName, among(locale, text.middle) ? Place::middle : Place::last,
                        u("name in the wrong place"));
        }
        const bool nameFirst = among(locale, {L::de, L::nl});
        // Last is not possible here, because a question mark follows the name in every language.
        // German and Dutch put the verb at the end, as in "{name} löschen?", and so begin with the
        // name.
        expectPlace("deleteNameQuestion", kName, nameFirst ? Place::first : Place::middle,
                    u("name in the wrong place"));
    }

    // Where the count stands in counted texts.
    auto expectCount = [&](const char* key, Place expected) {
        // Judges only forms that show the count. A counted text in which no form shows it would
        // pass here without a check; parametersOfEveryForm reports that case.
        for (const QString& form : file.countedForms(key)) {
            findings.expect(placeOf(form, kCount) == expected, key,
                            u("count in the wrong place: ") + form);
        }
    };
    const bool countFirst = among(locale, {L::de, L::ja, L::ko, L::nl, L::tr});
    // "{n}-mal verwendet" begins with the count, "Použito {n}krát" has it in the middle. The
    // Romanian, Arabic and Chinese wordings fixed above are middle as well.
    expectCount("usedTimes", countFirst ? Place::first : Place::middle);
    expectCount("albumsWillBeRemovedCount",
                among(locale, {L::ar, L::es, L::zhHans}) ? Place::middle : Place::first);
    // Korean names the thing first and then counts it, as in "사진 {n}장"; the other languages open
    // with the number.
    expectCount("photoCount", locale == L::ko ? Place::middle : Place::first);
    expectCount("photoCount2", locale == L::ko ? Place::middle : Place::first);
    expectCount("photosSelectedCount", among(locale, {L::ar, L::cs, L::el, L::ko, L::pl, L::ru,
                                                      L::uk, L::zhHans, L::zhHant})
                                           ? Place::middle
                                           : Place::first);
    expectCount("unavailableSkippedCount", among(locale, {L::ar, L::el, L::es, L::ja, L::ko, L::pl,
                                                          L::ru, L::tr, L::zhHans, L::zhHant})
                                               ? Place::middle
                                               : Place::first);
    expectCount("albumUnavailableCount", Place::middle);
    expectCount("selectionUnavailableCount", Place::middle);
    expectCount("secondsCount", Place::first);
    for (const QString& form : file.countedForms("secondsCount")) {
        // Takes the character at index 3, right after a leading "{n}". In "{n} secunde" that is a
        // blank, in the Korean "{n}초" it is the unit. A form made of the count alone gives a null
        // character, which is no blank and so fails everywhere except in Korean.
        const QChar after = form.size() > kCount.size() ? form.at(kCount.size()) : QChar();
        findings.expect((after == u' ') == (locale != L::ko), "secondsCount",
                        u("blank after the count missing, or present in Korean: ") + form);
    }
    const QString more = file.text("moreCount");
    // The link repeats the plain text and adds a blank and the arrow, so both places show the same
    // words. Building the expected text from moreCount catches a change made to only one of them.
    findings.expect(file.text("moreCountLink") == more + u(" ≫"), "moreCountLink",
                    u("is not the text of moreCount followed by \" ≫\""));
    if (!among(locale, {L::nl, L::ro, L::ru, L::uk, L::zhHans, L::zhHant})) {
        // "+{n}" is four characters long, so index 4 is the one after it: a blank in "+{n}
        // weitere", and the counter word in the Korean "+{n}장 더 보기", where no blank may stand. The
        // languages left out have their wording fixed word for word instead.
        findings.expect(
            more.startsWith(u("+{n}")) && (more.mid(4, 1) == u(" ")) == (locale != L::ko),
            "moreCount", u("not \"+\", the count, a blank and the words"));
    }

    // The name of an album quoted in the language's marks.
    const QString removed = file.text("albumWillBeRemoved");
    Marks marks;
    // The languages listed first use the marks of quotationMarks. Finnish and Swedish close and
    // open with the same curly mark, and the rest use a curly pair where quotationMarks would give
    // straight ones.
    switch (locale) {
        case L::cs:
        case L::de:
        case L::pl:
        case L::ro:
        case L::fr:
        case L::ru:
        case L::uk:
        case L::ja:
        case L::zhHant:
            marks = quotationMarks(locale);
            break;
        case L::fi:
        case L::sv:
            marks = {u("”"), u("”")};
            break;
        default:
            marks = {u("“"), u("”")};
            break;
    }
    // Arabic has straight marks and the name inside the sentence, so it is tested by place. Greek
    // and Simplified Chinese do not begin with the name either; their full sentences are fixed in
    // textsGivenWordForWord, so they are skipped here.
    if (locale == L::ar) {
        findings.expect(placeOf(removed, u("\"{name}\"")) == Place::middle, "albumWillBeRemoved",
                        u("name not quoted with \" inside the sentence"));
    } else if (!among(locale, {L::el, L::zhHans})) {
        findings.expect(removed.startsWith(marks.opening + kName + marks.closing),
                        "albumWillBeRemoved",
                        u("does not begin with the name in ") + marks.opening + marks.closing);
    }
    VERIFY_NO_FINDINGS(findings);
}

void TestCatalogData::punctuation() {
    QFETCH(AppLocale, locale);
    const Catalog file = catalogFile(locale);
    const Catalog english = englishFile();
    Findings findings;

    // Questions end with the language's question mark.
    const Marks question = questionMarks(locale);
    for (auto it = english.data->texts.cbegin(); it != english.data->texts.cend(); ++it) {
        // The English text decides what is a question, so a translation that turned one into a
        // statement is found and not passed over.
        if (it->kind != CatalogTextKind::plain || !it->pattern.endsWith(u'?')) {
            continue;
        }
        const QString text = file.text(qPrintable(it.key()));
        const bool blankBefore = text.endsWith(u(" ?"));
        // The closing mark alone would let a blank slip in before the "?" of a language that takes
        // none, so the blank is compared in both directions: required in French, refused
        // elsewhere.
        findings.expect(text.endsWith(question.closing) && text.startsWith(question.opening) &&
                            (blankBefore == (locale == L::fr)),
                        it.key(),
                        u("not a question in ") + question.opening + u("…") + question.closing);
    }

    // Labels ending in a colon, with the language's colon.
    const QString colon = isChinese(locale) ? u("：") : u(":");
    const QString hint = file.text("deviceNameHint");
    // The == binds tighter than the &&: the hint has to end with the colon, and a blank stands
    // before it exactly when the language is French.
    findings.expect(hint.endsWith(colon) && hint.endsWith(u(" :")) == (locale == L::fr),
                    "deviceNameHint", u("does not end with the language's colon"));
    if (!among(locale, {L::de, L::el})) {
        findings.expect(file.text("permissions").endsWith(colon), "permissions",
                        u("does not end with a colon"));
    }
    // The version last, after the word for version and a colon.
    QString versionEnd = u(": {name}");
    if (locale == L::fr) {
        versionEnd = u(" : {name}");
    } else if (locale == L::zhHant) {
        versionEnd = u("：{name}");
    }
    const QString version = file.text("version");
    // An index above zero means that something stands before the ending. In "Version: {name}" it
    // is 7; a text of only ": {name}" gives 0 and fails.
    findings.expect(version.endsWith(versionEnd) && version.indexOf(versionEnd) > 0, "version",
                    u("does not end with the word for version, \"") + versionEnd + u("\""));

    // The six lines of the reset warning.
    const QStringList lines = file.text("resetSettingsWarning").split(u'\n');
    findings.expect(lines.size() == 6, "resetSettingsWarning", u("not six lines"));
    // The findings above do not stop the test, so this guard keeps the indexes below within the
    // list.
    if (lines.size() == 6) {
        findings.expect(lines[0].endsWith(colon), "resetSettingsWarning",
                        u("heading does not end with a colon"));
        for (int i = 1; i <= 3; ++i) {
            // A size above 2 means that words follow the dash and the blank; "- " alone would
            // otherwise pass as an item.
            findings.expect(lines[i].startsWith(u("- ")) && lines[i].size() > 2,
                            "resetSettingsWarning", u("line does not begin with \"- \""));
        }
        findings.expect(lines[4].isEmpty() && !lines[5].isEmpty(), "resetSettingsWarning",
                        u("no empty line before the closing sentence"));
        const bool ideographic = among(locale, {L::ja, L::zhHans, L::zhHant});
        findings.expect(lines[5].endsWith(u("。")) == ideographic, "resetSettingsWarning",
                        u("closing sentence ends with the wrong full stop"));
        if (isChinese(locale)) {
            // The quoted word is the name of the recent list, and the two scripts put it in
            // different marks, the same as in quotationMarks.
            const QString recent = locale == L::zhHans ? u("“最近”") : u("「最近」");
            findings.expect(lines[1].contains(recent), "resetSettingsWarning",
                            u("first item does not quote ") + recent);
        }
    }

    // Closing marks of portOptionalDefault.
    const QString portHelp = file.text("portOptionalDefault");
    if (isChinese(locale)) {
        // The two Chinese texts are held to the full-width colon directly before the port. The
        // others only need the port and their full stop at the end, since the words before it
        // vary.
        findings.expect(portHelp.endsWith(u("：{n}。")), "portOptionalDefault",
                        u("does not end with \"：\", the port and \"。\""));
    } else {
        findings.expect(portHelp.endsWith(locale == L::ja ? u("{n}。") : u("{n}.")),
                        "portOptionalDefault", u("does not end with the port and a full stop"));
    }

    // Ellipses, apostrophes and parentheses.
    for (auto it = file.data->texts.cbegin(); it != file.data->texts.cend(); ++it) {
        for (const QString& text : stringsOf(*it)) {
            findings.expect(!text.contains(u("...")), it.key(), u("three full stops for \"…\""));
        }
    }
    for (const char* key : {"preparingPhotos", "reconnecting"}) {
        findings.expect(file.text(key).endsWith(u("…")), key, u("does not end with \"…\""));
    }
    const QString shuffle = file.text("shuffleUnsupported");
    const bool fullWidth = among(locale, {L::ja, L::zhHans, L::zhHant});
    // The last condition refuses the opening bracket of the other width, so a text that mixes the
    // two fails even when it also has the right pair.
    findings.expect(shuffle.contains(fullWidth ? u("（") : u("(")) &&
                        shuffle.contains(fullWidth ? u("）") : u(")")) &&
                        !shuffle.contains(fullWidth ? u("(") : u("（")),
                    "shuffleUnsupported", u("not the language's parentheses"));
    if (among(locale, {L::fr, L::it})) {
        findings.expect(shuffle.contains(u("’")) && !shuffle.contains(u("'")), "shuffleUnsupported",
                        u("not the typographic apostrophe"));
    }
    if (among(locale, {L::el, L::tr})) {
        findings.expect(file.text("multicastDescription").contains(u("(:)")),
                        "multicastDescription", u("does not write the colon as \"(:)\""));
    }
    if (among(locale, {L::ja, L::zhHans, L::zhHant})) {
        findings.expect(file.text("startUsingApp").endsWith(u("！")), "startUsingApp",
                        u("does not end with \"！\""));
    }
    VERIFY_NO_FINDINGS(findings);
}

void TestCatalogData::keptLiterals() {
    QFETCH(AppLocale, locale);
    const Catalog file = catalogFile(locale);
    const Catalog english = englishFile();
    Findings findings;

    // Product, platform and protocol names and the numbers of the English
    // texts stay as they are.
    const QStringList literals{
        u("Vistafold"),   u("TCP"),       u("UDP"),      u("IP"),          u("Bonjour"),
        u("mDNS"),        u("Android"),   u("iOS"),      u("Mac"),         u("macOS"),
        u("Windows"),     u("App Store"), u("41287"),    u("224.0.0.192"), u("192.168.0.1-99"),
        u("192.168.0.1"), u("X.X.X.0"),   u("X.X.X.255")};
    for (auto it = english.data->texts.cbegin(); it != english.data->texts.cend(); ++it) {
        // The names in deviceTypeNames, the only list read here, are compared one by one in
        // givenTexts.
        if (it->kind == CatalogTextKind::list) {
            continue;
        }
        // All forms are joined, so a literal has to survive in at least one of them and not in
        // each. The line break between them prevents a literal from arising across the seam of two
        // forms.
        const QString own = stringsOf(file.entry(it.key())).join(u'\n');
        const QString en = stringsOf(*it).join(u'\n');
        for (const QString& literal : literals) {
            if (!en.contains(literal)) {
                continue;
            }
            // Arabic names the store in Arabic words.
            const bool keep = !(locale == L::ar && literal == u("App Store"));
            // For Arabic the rule is turned round for the store: the Latin name must be gone,
            // since the catalog writes it in Arabic words.
            findings.expect(own.contains(literal) == keep, it.key(),
                            (keep ? u("lost \"") : u("keeps \"")) + literal + u("\""));
        }
    }
    // Finds the product name with a Latin letter, an apostrophe or a hyphen directly after it, as
    // an added case ending or a compound would have. A blank, a full stop or a comma after the
    // name does not match.
    static const QRegularExpression inflected(QStringLiteral("Vistafold[\\p{Latin}'’-]"));
    findings.expect(!inflected.match(file.text("aboutAppDescription")).hasMatch(),
                    "aboutAppDescription", u("inflects the product name"));
    if (among(locale, {L::fi, L::tr})) {
        // Finnish and Turkish attach the case to the noun itself, so here the ending is required,
        // while in aboutAppDescription the name has to stay bare in every language.
        findings.expect(inflected.match(file.text("startUsingApp")).hasMatch(), "startUsingApp",
                        u("no case ending on the product name"));
    }
    if (among(locale, {L::de, L::fi})) {
        findings.expect(file.text("portDescription").contains(u("Vistafold-")), "portDescription",
                        u("does not join the product name to the noun with a hyphen"));
    }

    // The frames of the field captions, with the word for port in Latin
    // letters or translated.
    const QString portWord = portWordAfterHash(file.text("portPlaceholder"));
    const QString bracketWord = portWordInBrackets(file.text("multicastPlaceholder"));
    findings.expect(!portWord.isEmpty(), "portPlaceholder", u("not \"#\" and the word for port"));
    findings.expect(!bracketWord.isEmpty(), "multicastPlaceholder",
                    u("not \"IP[:\", the word for port and \"]\""));
    findings.expect(portWord == bracketWord, "multicastPlaceholder",
                    u("another word for port than portPlaceholder"));
    // The languages whose captions keep the lower-case "port". The comparison below works in both
    // directions, so a language outside this list has to use another word, and one inside it may
    // not.
    const bool latinPort = among(
        locale, {L::en, L::cs, L::de, L::fr, L::id, L::ja, L::pl, L::ro, L::sv, L::tr, L::uk});
    findings.expect((portWord == u("port")) == latinPort, "portPlaceholder",
                    latinPort ? u("the word for port is not \"port\"")
                              : u("the word for port is not translated"));
    if (!among(locale, {L::de, L::el, L::fi, L::id, L::it, L::ro, L::ru})) {
        static const QRegularExpression shape(
            QStringLiteral("^IP\\[:([^\\]]+)\\] \\(\\S.* 192\\.168\\.0\\.1\\)$"));
        const auto match = shape.match(file.text("devicePlaceholder"));
        findings.expect(match.hasMatch() && match.captured(1) == bracketWord, "devicePlaceholder",
                        u("not the shape of the English text with the catalog's word for port"));
    }
    // Italian calls pinning "Aggiungi ai preferiti", so albums that are not pinned have to be
    // described as not among the favourites, or the settings would speak of something the menu
    // does not name.
    if (locale == L::it) {
        for (const char* key : {"maxUnpinnedAlbums", "clearUnpinnedAlbums"}) {
            findings.expect(file.text(key).contains(u("non tra i preferiti")), key,
                            u("does not speak of albums not among the favourites"));
        }
    }
    VERIFY_NO_FINDINGS(findings);
}

// The checks only read catalog data, so a core application without a window system is enough and
// the test can run on a machine without a display. The moc include below is needed because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCatalogData)
#include "tst_catalog_data.moc"
