#include "app/ui/theme/color_schemes.h"

namespace vf {

OptionalColorSchemes loadDynamicColorSchemes() {
    return std::nullopt;
}

const Provider<OptionalColorSchemes> dynamicColorSchemesProvider{"dynamicColorSchemesProvider",
                                                                 nullptr};

}  // namespace vf
