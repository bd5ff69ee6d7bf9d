#pragma once

#include <QString>
#include <optional>

namespace vf {

// The direction of a change of slides: a step from the last slide to the
// first is forward and from the first to the last backward (checked in
// that order, so with two slides 1 → 2 is backward), otherwise forward
// when the new index is greater. `forward` is kept when the index stays.
struct SlideDirection {
    std::optional<int> lastIndex;
    bool forward = true;

    void advanceTo(int index, int count);
};

// The preparation progress as a fraction 0..1, none (an endless ring)
// while the total is below 1.
std::optional<double> preparingFraction(int done, int total);
// "38%": the fraction in whole percent, halves rounded away from zero.
QString preparingPercentText(double fraction);

}  // namespace vf
