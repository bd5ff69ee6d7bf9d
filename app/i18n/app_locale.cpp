#include "app/i18n/app_locale.h"

namespace vf {

const QList<AppLocale>& allAppLocales() {
    static const QList<AppLocale> locales = [] {
        QList<AppLocale> l;
        for (int i = 0; i < kAppLocaleCount; ++i) {
            l << static_cast<AppLocale>(i);
        }
        return l;
    }();
    return locales;
}

QString appLocaleName(AppLocale locale) {
    static const char* const names[kAppLocaleCount] = {
        "en", "ar", "cs", "de", "el", "es", "fi", "fr", "id", "it", "ja",
        "ko", "nl", "pl", "pt", "ro", "ru", "sv", "tr", "uk", "zhHans", "zhHant"};
    const int i = static_cast<int>(locale);
    return (i >= 0 && i < kAppLocaleCount) ? QString::fromLatin1(names[i]) : QStringLiteral("en");
}

QString appLocaleLanguageCode(AppLocale locale) {
    switch (locale) {
        case AppLocale::zhHans:
        case AppLocale::zhHant:
            return QStringLiteral("zh");
        default:
            return appLocaleName(locale);
    }
}

QString appLocaleScriptCode(AppLocale locale) {
    switch (locale) {
        case AppLocale::zhHans:
            return QStringLiteral("Hans");
        case AppLocale::zhHant:
            return QStringLiteral("Hant");
        default:
            return QString();
    }
}

QString appLocaleTag(AppLocale locale) {
    const QString script = appLocaleScriptCode(locale);
    return script.isEmpty() ? appLocaleLanguageCode(locale)
                            : appLocaleLanguageCode(locale) + QLatin1Char('-') + script;
}

std::optional<AppLocale> appLocaleFromTag(const QString& tag) {
    for (AppLocale l : allAppLocales()) {
        if (appLocaleTag(l) == tag) {
            return l;
        }
    }
    return std::nullopt;
}

}  // namespace vf
