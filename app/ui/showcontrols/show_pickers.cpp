#include "app/ui/showcontrols/show_pickers.h"

namespace vf {

namespace {

// The dialog opened with one property: its valid result, or none.
QCoro::Task<std::optional<QVariant>> ask(DialogOpener open, DialogKind kind, QString key,
                                         QVariant value) {
    if (!open) {
        co_return std::nullopt;
    }
    QVariantMap properties;
    properties.insert(key, value);
    const std::optional<QVariant> result = co_await open(kind, properties);
    if (!result || !result->isValid()) {
        co_return std::nullopt;
    }
    co_return result;
}

}  // namespace

QCoro::Task<std::optional<int>> pickIntervalSeconds(DialogOpener open, int initialSeconds) {
    const QString key = QStringLiteral("initialSeconds");
    const std::optional<QVariant> result =
        co_await ask(std::move(open), DialogKind::Interval, key, initialSeconds);
    if (!result || !result->canConvert<int>()) {
        co_return std::nullopt;
    }
    co_return result->toInt();
}

QCoro::Task<std::optional<SlideshowTransitionType>> pickTransitionType(DialogOpener open,
                                                                       QString current) {
    const QString key = QStringLiteral("current");
    const std::optional<QVariant> result =
        co_await ask(std::move(open), DialogKind::TransitionPicker, key, current);
    if (!result) {
        co_return std::nullopt;
    }
    co_return slideshowTransitionTypeFromName(result->toString());
}

}  // namespace vf
