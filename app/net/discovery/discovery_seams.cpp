#include "app/net/discovery/discovery_seams.h"

#include "app/base/network_log.h"

namespace vf {

void DiscoveryContext::appendNetworkLog(const QString& text) const {
    networkLog->appendNetworkLog(text);
}

}  // namespace vf
