#pragma once

#include <QCoroTask>
#include <QList>

#include "app/i18n/app_locale.h"

namespace vf {

// The languages that keep their built-in plural rules: ar, cs, de, en, es,
// fr, it, pl, ro, ru, sv, uk.
bool keepsBuiltInPluralRule(AppLocale locale);

// Installs the fallback plural rule for the other 10 languages (el, fi, id,
// ja, ko, nl, pt, tr, zhHans, zhHant), one after the other,
// loading each catalog. A failure reaches the caller.
QCoro::Task<> installStartupPluralResolvers();

}  // namespace vf
