#include "app/ui/theme/tr.h"

#include "app/i18n/locale_settings.h"

namespace vf {

TranslationProvider* TrForeign::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    return new TranslationProvider(localeSettings(), engine);
}

}  // namespace vf
