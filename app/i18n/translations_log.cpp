/*
 * Creates the translations logger on first use and hands out that one instance.
 */
#include "app/i18n/translations_log.h"

namespace vf {

const Logger& translationsLogger() {
    static const Logger logger("Translations");
    return logger;
}

}  // namespace vf
