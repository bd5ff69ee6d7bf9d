#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vf {

// The 22 interface languages, in their fixed order.
enum class AppLocale {
    en, ar, cs, de, el, es, fi, fr, id, it, ja, ko, nl, pl, pt, ro, ru, sv, tr, uk, zhHans, zhHant
};

inline constexpr int kAppLocaleCount = 22;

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

}  // namespace vf
