#pragma once

namespace vf {

// Called at quit, while the application's services still exist and just
// before they are torn down: every delayMilliseconds (app/base/clock.h)
// still waiting fails at once with a std::runtime_error, so that the
// coroutines waiting in it end while the objects they use are alive,
// instead of staying suspended on a timer that no event loop fires any
// more. Every delay begun from then on fails the same way at once.
void closeDelays();

}  // namespace vf
