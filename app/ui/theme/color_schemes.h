#pragma once

#include <QColor>
#include <optional>

#include "app/core/base/app_container.h"

namespace vf {

// The light and dark colour seeds the platform offers, if any.
struct DynamicColorSchemes {
    QColor light;
    QColor dark;
    friend bool operator==(const DynamicColorSchemes&, const DynamicColorSchemes&) = default;
};

using OptionalColorSchemes = std::optional<DynamicColorSchemes>;

// Linux desktops publish no palette the application follows: none.
OptionalColorSchemes loadDynamicColorSchemes();

extern const Provider<OptionalColorSchemes> dynamicColorSchemesProvider;  // start-up value only

}  // namespace vf
