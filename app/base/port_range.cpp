/*
 * Checks ports while still 64 bits wide, before narrowing to int. clampPort swaps a bad port for
 * the default: 70000 gives 41287, not 65535.
 */
#include "app/base/port_range.h"

namespace vf {

std::optional<int> validPortOrNone(std::optional<qint64> port) {
    if (port && *port >= 1 && *port <= 65535) {
        return static_cast<int>(*port);
    }
    return std::nullopt;
}

int clampPort(std::optional<qint64> port) {
    return validPortOrNone(port).value_or(kDefaultPort);
}

}  // namespace vf
