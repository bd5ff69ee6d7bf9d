#include "app/i18n/i18n_startup.h"

#include <QQmlContext>
#include <QQmlEngine>

#include "app/i18n/locale_settings.h"
#include "app/i18n/translation_provider.h"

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

void installTranslationProvider(QQmlEngine& engine) {
    auto* provider = new TranslationProvider(localeSettings(), &engine);
    engine.rootContext()->setContextProperty(QStringLiteral("Tr"), provider);
}

}  // namespace vf
