#pragma once

#include <QString>

namespace vf::test {

class ShellFixture;

// The slideshow screen over a scripted show: "show-preparing",
// "show-manifest-error", "show-local-preparing", "show-local-failed",
// "show-playing", "show-hidden", "show-strip", "show-interval",
// "show-transition", "show-end", "show-incoming-slide", "show-fullscreen",
// "show-fullscreen-ended", "show-shuffled". False for another name.
bool openSlideshowPiece(const QString& piece, ShellFixture& fixture);

}  // namespace vf::test
