#pragma once

#include "app/base/logging.h"

namespace vf::loggers {

// Outcomes of pairing requests, asked for (`PairingNotifier`) and answered
// (the pair route).
inline const Logger& pairing() {
    static const Logger logger("Pairing");
    return logger;
}

}  // namespace vf::loggers
