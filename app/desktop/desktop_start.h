#pragma once

#include <QCoroTask>
#include <QStringList>
#include <functional>

class QObject;
class QQuickWindow;

namespace vf {

class PersistenceService;
class DesktopIntegration;

// True when the arguments ask for a hidden start ("/startup" or "-startup").
bool isHiddenStartRequested(const QStringList& arguments);

// The desktop part of start-up: first asks an instance already running on
// this computer to come forward and answers true when it did (this one must
// then not start its interface). Otherwise sets up the tray entry (after
// the first frame), the window watcher, the frame's brightness and the
// window's geometry, and shows the window unless a hidden start was asked for (without a
// notification area a hidden start shows it minimised). Window-manager and
// geometry failures reach the caller.
QCoro::Task<bool> desktopStart(const QStringList& arguments, PersistenceService& persistence);

// Runs `work` once the window has drawn its first frame, after what else
// waited for that frame, or after 3 s without one; at once for a start that
// draws none (no window, or a hidden start). `context` bounds it: gone, the work is dropped. For
// what the first frame does not need: the tray, the sleep notifier.
void afterFirstFrame(QQuickWindow* window, bool shown, QObject* context,
                     std::function<void()> work);

// The set-up after a failed hand-off, on the given desktop.
QCoro::Task<> setUpDesktop(DesktopIntegration& desktop, const QStringList& arguments,
                           PersistenceService& persistence);

}  // namespace vf
