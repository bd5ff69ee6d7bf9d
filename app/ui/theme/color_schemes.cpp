#include "app/ui/theme/color_schemes.h"

#include <cstdio>

namespace vf {

namespace {

// The outcome lines of the platform colour reading go to the console as
// they are, not through the named loggers.
void printConsoleLine(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

OptionalColorSchemes loadDynamicColorSchemes() {
    // Qt offers neither a core palette nor an accent colour on Linux.
    printConsoleLine("Failed to obtain core palette.");
    printConsoleLine("Failed to obtain accent color.");
    return std::nullopt;
}

const Provider<OptionalColorSchemes> dynamicColorSchemesProvider{"dynamicColorSchemesProvider",
                                                                 nullptr};

}  // namespace vf
