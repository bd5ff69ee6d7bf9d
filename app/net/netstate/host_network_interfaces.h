#pragma once

#include <QCoroTask>
#include <QList>

#include "app/base/host_channel.h"
#include "app/net/netstate/network_interface_lister.h"
#include "app/net/netstate/network_state.h"

namespace vf {

// The interface addresses the host reports, all or nothing: a reply that is
// null, not a list of complete maps, an error or a missing channel makes
// the platform's listing the source instead, each of its addresses up and
// preferred and without a prefix length. Only a failure of that listing
// reaches the caller. The channel and the lister must outlive the call.
QCoro::Task<QList<InterfaceAddress>> getHostNetworkInterfaces(HostChannel* channel,
                                                              NetworkInterfaceLister& lister);

// The same against the host environment's channel and the system's listing.
QCoro::Task<QList<InterfaceAddress>> getHostNetworkInterfaces();

}  // namespace vf
