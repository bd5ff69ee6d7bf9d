#pragma once

#include <QtGlobal>
#include <optional>

namespace vf {

// The port the server listens on unless the settings name another.
inline constexpr int kDefaultPort = 41287;

// The port numbers a peer, a setting or a record may name: 1..65535.
std::optional<int> validPortOrNone(std::optional<qint64> port);  // 1..65535, else none
int clampPort(std::optional<qint64> port);                       // 1..65535, else 41287

}  // namespace vf
