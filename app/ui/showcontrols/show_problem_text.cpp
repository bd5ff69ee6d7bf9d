#include "app/ui/showcontrols/show_problem_text.h"

#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"

namespace vf {

std::optional<QString> showProblemText(ShowProblem problem, const QString& detail) {
    switch (problem) {
        case ShowProblem::none:
            return std::nullopt;
        case ShowProblem::noPhotosAvailable:
            return currentTranslations().text("noSelectedPhotosAvailable");
        case ShowProblem::manifestUnavailable:
            return currentTranslations().text("manifestLoadFailed");
        case ShowProblem::preparationFailed:
            return detail;
    }
    return std::nullopt;
}

}  // namespace vf
