#pragma once

#include <QCoroTask>
#include <QStringList>

namespace vf {

class PersistenceService;

// True when the arguments ask for a hidden start ("/startup" or "-startup").
bool isHiddenStartRequested(const QStringList& arguments);

// The desktop part of start-up. Returns true when a running instance took
// over and this one must not start its interface.
QCoro::Task<bool> desktopStart(const QStringList& arguments, PersistenceService& persistence);

}  // namespace vf
