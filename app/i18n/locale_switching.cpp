/*
 * Forwards each language change to the shared locale settings and waits for it, without handing
 * back the resulting language.
 */
#include "app/i18n/locale_switching.h"

#include "app/i18n/locale_settings.h"

namespace vf {

QCoro::Task<> setLocaleRaw(const QString& tag) {
    co_await localeSettings().setLocaleRaw(tag);
}

QCoro::Task<> useDeviceLocale() {
    co_await localeSettings().useDeviceLocale();
}

QCoro::Task<> switchLocale(AppLocale locale) {
    co_await localeSettings().switchLocale(locale);
}

}  // namespace vf
