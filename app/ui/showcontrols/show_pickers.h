#pragma once

#include <QString>
#include <optional>

#include <QCoroTask>

#include "app/settings/slideshow_transition_type.h"
#include "app/ui/components/dialog_opener.h"

namespace vf {

// The interval dialog at `initialSeconds`: the seconds chosen, or none when
// it was dismissed or there is no opener.
QCoro::Task<std::optional<int>> pickIntervalSeconds(DialogOpener open, int initialSeconds);

// The transition dialog at `current` (a type's name): the type chosen, or
// none when it was dismissed, answered with a name of no type or there is
// no opener.
QCoro::Task<std::optional<SlideshowTransitionType>> pickTransitionType(DialogOpener open,
                                                                       QString current);

}  // namespace vf
