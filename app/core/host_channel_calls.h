#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <stdexcept>

#include "app/core/host_channel.h"
#include "app/net/network_state.h"
#include "app/net/network_state_interfaces.h"

class QWindow;

namespace vf {

// Why a host-channel call gave no value.
class HostCallError : public std::runtime_error {
  public:
    enum class Kind {
        noChannel,       // no host channel in this process
        error,           // the host answered with an error
        notImplemented,  // the host does not know the method
        unexpectedValue  // the answer is not of the kind the caller expects
    };
    HostCallError(Kind kind, QString code, const QString& message);

    Kind kind() const { return kind_; }
    const QString& code() const { return code_; }  // the host's error code, else empty

  private:
    Kind kind_;
    QString code_;
};

// Calls a method on the host channel and waits for its one answer: the
// success value (an invalid QVariant for null), else HostCallError. There
// is no time-out: the host answers every call.
QCoro::Task<QVariant> invokeHostMethod(HostChannel* channel, QString method,
                                       QVariant arguments = {});

// What `appWindowIsOnTop` asks the window manager about the main window.
class AppWindowQueries {
  public:
    virtual ~AppWindowQueries() = default;
    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isFocused() const = 0;
};

// The queries answered by a QWindow (a missing window is neither visible
// nor focused).
class QWindowQueries : public AppWindowQueries {
  public:
    explicit QWindowQueries(QWindow* window) : window_(window) {}
    bool isVisible() const override;
    bool isMinimized() const override;
    bool isFocused() const override;

  private:
    QWindow* window_;
};

// The interface addresses the host reports, all or nothing: a reply that is
// null, not a list of complete maps, an error or a missing channel makes
// the platform's listing the source instead, each of its addresses up and
// preferred and without a prefix length. Only a failure of that listing
// reaches the caller. The channel and the lister must outlive the call.
QCoro::Task<QList<InterfaceAddress>> getHostNetworkInterfaces(HostChannel* channel,
                                                              NetworkInterfaceLister& lister);

// Whether the main window is on top: false when hidden or minimised
// (without asking the host), the host's answer otherwise (null counting as
// false), and whether the window has the focus when the host cannot tell.
// The window queries must outlive the call.
QCoro::Task<bool> appWindowIsOnTop(HostChannel* channel, const AppWindowQueries& window);

// Asks the host to centre the main window; every outcome is ignored.
QCoro::Task<> centerAppWindow(HostChannel* channel);

// The same three calls against the host environment: the host's channel
// and main window, and the system's interface listing.
QCoro::Task<QList<InterfaceAddress>> getHostNetworkInterfaces();
QCoro::Task<bool> appWindowIsOnTop();
QCoro::Task<> centerAppWindow();

}  // namespace vf
