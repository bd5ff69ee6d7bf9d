#pragma once

#include <QString>

namespace vf::test {

class ShellFixture;

// The slideshow screen over a scripted show: "show-preparing",
// "show-manifest-error", "show-local-preparing", "show-local-failed",
// "show-playing", "show-hidden", "show-strip", "show-interval",
// "show-transition", "show-end", "show-incoming-slide", "show-fullscreen",
// "show-fullscreen-ended", "show-shuffled", and another device's show
// playing ("show-incoming-playing"), with the pointer resting on Close as
// the controls hide ("show-incoming-close-hover"), full screen and ended
// by its source ("show-fullscreen-incoming-ended"). False for another name.
bool openSlideshowPiece(const QString& piece, ShellFixture& fixture);

}  // namespace vf::test
