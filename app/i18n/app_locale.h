#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace vf {

// The 22 interface languages, in their fixed order. The order is that of
// every language list of the application.
// clang-format off
enum class AppLocale {
    en, ar, cs, de, el, es, fi, fr, id, it, ja, ko, nl, pl, pt, ro, ru, sv, tr, uk, zhHans, zhHant
};
// clang-format on

inline constexpr int kAppLocaleCount = 22;

// The base language: the default of every match and the fallback of every lookup.
inline constexpr AppLocale kBaseAppLocale = AppLocale::en;

// All languages in enumeration order.
const QList<AppLocale>& allAppLocales();

QString appLocaleLanguageCode(AppLocale locale);
// "Hans" / "Hant" for the two Chinese scripts, empty otherwise.
QString appLocaleScriptCode(AppLocale locale);

// The language code, then "-" and the script code when there is one:
// "en", "zh-Hans". The value of the `locale` setting and the catalog file name.
QString appLocaleTag(AppLocale locale);

// The first language whose tag equals the text exactly.
std::optional<AppLocale> appLocaleFromTag(const QString& tag);

// The enumeration name: "en" … "zhHans", "zhHant".
QString appLocaleName(AppLocale locale);

// The text form: "AppLocale." and the enumeration name ("AppLocale.zhHans").
QString appLocaleToString(AppLocale locale);

// The two-letter badge: "EN" … "UK", and "ZH" for both Chinese languages.
QString localeShortCode(AppLocale locale);

// The platform locale of the language's language and script codes, with no
// territory of its own.
QLocale toPlatformLocale(AppLocale locale);

// The platform locales of all 22 languages, in enumeration order.
QList<QLocale> supportedLocales();

// The language that best matches a language code and optional script and
// country codes (empty means absent). Comparisons are exact and
// case-sensitive; a weak match gives en.
AppLocale bestMatchingLocale(const QString& language, const QString& script = {},
                             const QString& country = {});

// The language of a tag such as "zh-Hant-TW" or "de_DE"; en when the tag
// does not have the form language[-Script][-COUNTRY] or matches no language.
AppLocale parseLocaleTag(const QString& tag);

// The first supported language among the user's preferred locales (most
// preferred first). An unsupported language does not hide a supported one
// later in the list; an English locale ends the walk with en.
AppLocale findDeviceLocale(const QList<QLocale>& preferredLocales);

}  // namespace vf
