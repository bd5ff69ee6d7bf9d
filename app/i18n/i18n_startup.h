#pragma once

#include <QCoroTask>
#include <QList>

#include "app/i18n/app_locale.h"

namespace vf {

// The languages that keep their built-in plural rules: cs, de, en, es, fr,
// it, ru, sv.
bool keepsBuiltInPluralRule(AppLocale locale);

// Installs the fallback plural rule for the other 14 languages (ar, el, fi,
// id, ja, ko, nl, pl, pt, ro, tr, uk, zhHans, zhHant), one after the other,
// loading each catalog. A failure reaches the caller.
QCoro::Task<> installStartupPluralResolvers();

}  // namespace vf
