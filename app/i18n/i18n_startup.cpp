#include "app/i18n/i18n_startup.h"

namespace vf {

QCoro::Task<> installStartupPluralResolvers() { co_return; }

void installTranslationProvider(QQmlEngine&) {}

}  // namespace vf
