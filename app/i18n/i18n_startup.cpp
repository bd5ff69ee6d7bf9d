#include "app/i18n/i18n_startup.h"

#include "app/i18n/locale_settings.h"

namespace vf {

// The locales whose catalogs have few, many or two forms keep the rule of
// their language, so every form they define is shown for its counts.
bool keepsBuiltInPluralRule(AppLocale locale) {
    switch (locale) {
        case AppLocale::ar:
        case AppLocale::cs:
        case AppLocale::de:
        case AppLocale::en:
        case AppLocale::es:
        case AppLocale::fr:
        case AppLocale::it:
        case AppLocale::pl:
        case AppLocale::ro:
        case AppLocale::ru:
        case AppLocale::sv:
        case AppLocale::uk:
            return true;
        default:
            return false;
    }
}

namespace {

bool hasPluralResolver(AppLocale locale) {
    const std::shared_ptr<const TextCatalog> catalog = localeSettings().catalog(locale);
    return catalog && catalog->metadata().cardinalResolver;
}

}  // namespace

QCoro::Task<> installCurrentPluralResolver() {
    const AppLocale locale = localeSettings().currentLocale();
    if (!keepsBuiltInPluralRule(locale) && !hasPluralResolver(locale)) {
        co_await localeSettings().installPluralResolver(locale, &fallbackPluralResolver);
    }
}

QCoro::Task<> installStartupPluralResolvers() {
    for (AppLocale locale : allAppLocales()) {
        if (!keepsBuiltInPluralRule(locale) && !hasPluralResolver(locale)) {
            co_await localeSettings().installPluralResolver(locale, &fallbackPluralResolver);
        }
    }
}

}  // namespace vf
