#pragma once

#include <QtGlobal>
#include <array>

namespace vf {

// The long edges, in pixels, at which display pictures are made; ascending.
inline constexpr std::array<int, 4> kDisplayEdges{1280, 1920, 2560, 3840};
inline constexpr int kDefaultDisplayEdge = 1920;

// The smallest display edge that is at least the wanted one; 3840 for
// anything larger.
int selectDisplayEdge(qint64 wanted);

}  // namespace vf
