#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "app/net/http/http_server.h"
#include "app/net/server/pair_answer_channel.h"

namespace vf {

// The running server.
struct ServerState {
    std::shared_ptr<HttpServer> httpServer;
    QString alias;                           // trimmed, or the default device name
    int port = 0;                            // 1..65535
    std::optional<QString> pairFingerprint;  // the pairing request waiting for the user
    std::shared_ptr<PairAnswerChannel> pairResponseHandler;

    friend bool operator==(const ServerState&, const ServerState&) = default;
};

}  // namespace vf
