#include "app/ui/showcontrols/show_pickers.h"

namespace vf {

QCoro::Task<std::optional<int>> pickIntervalSeconds(DialogOpener open, int initialSeconds) {
    if (!open) {
        co_return std::nullopt;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("initialSeconds"), initialSeconds);
    const std::optional<QVariant> result =
        co_await open(QStringLiteral("showcontrols/IntervalDialog.qml"), properties);
    if (!result || !result->isValid() || !result->canConvert<int>()) {
        co_return std::nullopt;
    }
    co_return result->toInt();
}

QCoro::Task<std::optional<SlideshowTransitionType>> pickTransitionType(DialogOpener open,
                                                                       QString current) {
    if (!open) {
        co_return std::nullopt;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("current"), current);
    const std::optional<QVariant> result =
        co_await open(QStringLiteral("showcontrols/TransitionPickerDialog.qml"), properties);
    if (!result || !result->isValid()) {
        co_return std::nullopt;
    }
    co_return slideshowTransitionTypeFromName(result->toString());
}

}  // namespace vf
