#include "app/i18n/i18n_startup.h"

#include "app/i18n/locale_settings.h"

namespace vf {

bool keepsBuiltInPluralRule(AppLocale locale) {
    switch (locale) {
        case AppLocale::cs:
        case AppLocale::de:
        case AppLocale::en:
        case AppLocale::es:
        case AppLocale::fr:
        case AppLocale::it:
        case AppLocale::ru:
        case AppLocale::sv:
            return true;
        default:
            return false;
    }
}

QCoro::Task<> installStartupPluralResolvers() {
    for (AppLocale locale : allAppLocales()) {
        if (!keepsBuiltInPluralRule(locale)) {
            co_await localeSettings().installPluralResolver(locale, &fallbackPluralResolver);
        }
    }
}

}  // namespace vf
