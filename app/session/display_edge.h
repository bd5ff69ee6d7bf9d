#pragma once

#include <QtGlobal>
#include <array>
#include <optional>

#include "app/net/peers/view_context.h"

namespace vf {

// The long edges, in pixels, at which display pictures are made; ascending.
inline constexpr std::array<int, 4> kDisplayEdges{1280, 1920, 2560, 3840};
inline constexpr int kDefaultDisplayEdge = 1920;

// The smallest display edge that is at least the wanted one; 3840 for
// anything larger.
int selectDisplayEdge(qint64 wanted);

// The display edge of a window: its size times its pixel ratio, each
// rounded half away from zero, raised to the next display edge; 1280 when
// no screen context is mounted.
int displayEdgeForScreen(const std::optional<ScreenMetrics>& metrics);

// The display edge of a show presented in the window: a show that plays
// full screen fills the window's screen, so its edge is the screen's (at the
// window's pixel ratio) when that is known; any other show's is the
// window's.
int displayEdgeForShow(const std::optional<ScreenMetrics>& metrics, bool fullScreen);

}  // namespace vf
