#pragma once

#include <QCoroTask>
#include <QStringList>

namespace vf {

class PersistenceService;
class DesktopIntegration;

// True when the arguments ask for a hidden start ("/startup" or "-startup").
bool isHiddenStartRequested(const QStringList& arguments);

// The desktop part of start-up: first asks an instance already running on
// this computer to come forward and answers true when it did (this one must
// then not start its interface). Otherwise sets up the tray entry, the
// window watcher, the frame's brightness and the window's geometry, and
// shows the window unless a hidden start was asked for (without a
// notification area a hidden start shows it minimised). Window-manager and
// geometry failures reach the caller.
QCoro::Task<bool> desktopStart(const QStringList& arguments, PersistenceService& persistence);

// The set-up after a failed hand-off, on the given desktop.
QCoro::Task<> setUpDesktop(DesktopIntegration& desktop, const QStringList& arguments,
                           PersistenceService& persistence);

}  // namespace vf
