#pragma once

#include <QColor>
#include <optional>

#include "app/base/app_container.h"

namespace vf {

// The light and dark colour seeds the platform offers, if any.
struct DynamicColorSchemes {
    QColor light;
    QColor dark;
    friend bool operator==(const DynamicColorSchemes&, const DynamicColorSchemes&) = default;
};

using OptionalColorSchemes = std::optional<DynamicColorSchemes>;

// The platform's colours: Qt offers none on Linux, so it prints that
// neither a core palette nor an accent colour was obtained and gives none.
OptionalColorSchemes loadDynamicColorSchemes();

// The console lines of that reading.
inline constexpr char kNoCorePaletteLine[] = "Failed to obtain core palette.";
inline constexpr char kNoAccentColorLine[] = "Failed to obtain accent color.";

extern const Provider<OptionalColorSchemes> dynamicColorSchemesProvider;  // start-up value only

}  // namespace vf
