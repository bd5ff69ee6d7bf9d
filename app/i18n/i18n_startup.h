#pragma once

#include <QCoroTask>

class QQmlEngine;

namespace vf {

// Installs the fallback plural rule for the languages that do not keep
// their built-in rules, one after the other (loading each catalog).
QCoro::Task<> installStartupPluralResolvers();

// Makes the current catalog reachable from QML before the root view loads.
void installTranslationProvider(QQmlEngine& engine);

}  // namespace vf
