#pragma once

#include <QObject>
#include <QPointer>

#include "app/core/host_channel.h"

class QQuickWindow;

namespace vf::host {

// The host side of the channel. Every call is answered once, later, on the
// GUI thread.
class HostChannelImpl : public QObject, public HostChannel {
    Q_OBJECT
public:
    explicit HostChannelImpl(QQuickWindow* window, QObject* parent = nullptr);

    void invokeMethod(const QString& method, const QVariant& arguments,
                      ReplyCallback reply) override;

private:
    QPointer<QQuickWindow> window_;
};

}  // namespace vf::host
