#include "app/net/pairing/pair_approval.h"

#include <uuid/uuid.h>

#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/net/server/server_notifier.h"

namespace vf {

const Provider<PairRouteTiming> pairRouteTimingProvider{
    "pairRouteTimingProvider", [](AppContainer&) { return std::make_shared<PairRouteTiming>(); }};

bool completePairRequest(ServerContext& context, bool approved) {
    const std::optional<ServerState>& state = context.currentServerState();
    if (!state || !state->pairResponseHandler) {
        return false;
    }
    return state->pairResponseHandler->deliver(approved);
}

QString newPairedDeviceId() {
    uuid_t id;
    uuid_generate_time(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return QString::fromLatin1(text).remove(QLatin1Char('-'));
}

}  // namespace vf
