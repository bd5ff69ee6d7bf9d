#include "app/net/netstate/rtnetlink_connectivity_monitor.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>

#include <cerrno>

#include "app/base/logging.h"

namespace vf {

RtnetlinkConnectivityMonitor::RtnetlinkConnectivityMonitor(QObject* parent) : QObject(parent) {
    fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd_ < 0) {
        loggers::networkInfo().warning(QStringLiteral("Cannot watch connectivity changes"),
                                       QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        loggers::networkInfo().warning(QStringLiteral("Cannot watch connectivity changes"),
                                       QString::fromLocal8Bit(strerror(errno)));
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &RtnetlinkConnectivityMonitor::drain);
}

RtnetlinkConnectivityMonitor::~RtnetlinkConnectivityMonitor() {
    delete notifier_;
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void RtnetlinkConnectivityMonitor::drain() {
    char buffer[8192];
    bool any = false;
    for (;;) {
        const ssize_t received = ::recv(fd_, buffer, sizeof buffer, 0);
        if (received > 0) {
            any = true;
            continue;
        }
        // A full receive queue (ENOBUFS) means messages were lost: still a change.
        if (received < 0 && errno == ENOBUFS) {
            any = true;
            continue;
        }
        break;  // EAGAIN: drained
    }
    if (any) {
        emit changed();
    }
}

}  // namespace vf
