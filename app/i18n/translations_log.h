#pragma once

#include "app/base/logging.h"

namespace vf {

// The logger of the translations: catalog loading, unknown keys and the
// plural-rule warning.
const Logger& translationsLogger();

}  // namespace vf
