#pragma once

#include <QString>

#include <QCoroTask>

namespace vf {

// Runs the work of a screen action on its own; a failure that nobody shows
// is logged at WARNING as "<what> failed".
void runDetached(QCoro::Task<> work, QString what);

}  // namespace vf
