#include "app/i18n/locale_switching.h"

namespace vf {

QCoro::Task<> setLocaleRaw(const QString&) { co_return; }
QCoro::Task<> useDeviceLocale() { co_return; }
QCoro::Task<> switchLocale(AppLocale) { co_return; }

}  // namespace vf
