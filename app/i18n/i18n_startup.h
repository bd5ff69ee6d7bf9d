#pragma once

#include <QCoroTask>
#include <QList>

#include "app/i18n/app_locale.h"

namespace vf {

// The languages that keep their built-in plural rules: ar, cs, de, en, es,
// fr, it, pl, ro, ru, sv, uk.
bool keepsBuiltInPluralRule(AppLocale locale);

// Installs the fallback plural rule for the current language when it is one
// of the other 10 and has none yet. The screens take the current catalog
// when they are made, and a catalog replaced after that reaches them only
// at the next language change: this one goes first.
QCoro::Task<> installCurrentPluralResolver();

// Installs the fallback plural rule for the other 10 languages (el, fi, id,
// ja, ko, nl, pt, tr, zhHans, zhHant) that have none yet, one after the
// other, loading each catalog. A failure reaches the caller.
QCoro::Task<> installStartupPluralResolvers();

}  // namespace vf
