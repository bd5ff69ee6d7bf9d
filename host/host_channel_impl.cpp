#include "host/host_channel_impl.h"

#include <QQuickWindow>
#include <QTimer>

namespace vf::host {

HostChannelImpl::HostChannelImpl(QQuickWindow* window, QObject* parent)
    : QObject(parent), window_(window) {}

void HostChannelImpl::invokeMethod(const QString&, const QVariant&, ReplyCallback reply) {
    QTimer::singleShot(0, this, [reply = std::move(reply)] { reply(HostReply::notImplemented()); });
}

}  // namespace vf::host
