#pragma once

#include <functional>
#include <memory>

namespace vf {

// A part its user fetches each time it needs it rather than once when it is
// made: a part made after its user, one replaced while its user lives (the
// screens once the window exists), or one whose making needs its user
// first. Start-up sets each one; it never answers null.
template <class T>
using Late = std::function<std::shared_ptr<T>()>;

}  // namespace vf
