#pragma once

#include <QCoroTask>
#include <QString>

#include "app/i18n/app_locale.h"

namespace vf {

// Parses a stored tag to the best-matching language (en when nothing
// matches well), loads its catalog once and makes it current, without
// following the device's language.
QCoro::Task<> setLocaleRaw(const QString& tag);

// Picks the language that best matches the device's preferred languages,
// loads its catalog once and makes it current, following the device.
QCoro::Task<> useDeviceLocale();

// Loads the language's catalog once, makes it current and tells listeners.
QCoro::Task<> switchLocale(AppLocale locale);

}  // namespace vf
