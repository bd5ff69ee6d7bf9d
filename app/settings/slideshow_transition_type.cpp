#include "app/settings/slideshow_transition_type.h"

#include "app/base/name_table.h"

namespace vf {

namespace {
constexpr NameTable<SlideshowTransitionType, 5> kTransitionNames{
    {{{SlideshowTransitionType::slide, "slide"},
      {SlideshowTransitionType::fade, "fade"},
      {SlideshowTransitionType::zoom, "zoom"},
      {SlideshowTransitionType::wipe, "wipe"},
      {SlideshowTransitionType::none, "none"}}},
    SlideshowTransitionType::slide};
}  // namespace

QString slideshowTransitionTypeName(SlideshowTransitionType type) {
    return kTransitionNames.nameOf(type);
}

std::optional<SlideshowTransitionType> slideshowTransitionTypeFromName(const QString& name) {
    return kTransitionNames.fromName(name);
}

QString slideshowTransitionTypeToString(SlideshowTransitionType type) {
    return QStringLiteral("SlideshowTransitionType.") + slideshowTransitionTypeName(type);
}

QString slideshowTransitionLabelKey(SlideshowTransitionType type) {
    switch (type) {
        case SlideshowTransitionType::slide:
            return QStringLiteral("transitionSlide");
        case SlideshowTransitionType::fade:
            return QStringLiteral("transitionFade");
        case SlideshowTransitionType::zoom:
            return QStringLiteral("transitionZoom");
        case SlideshowTransitionType::wipe:
            return QStringLiteral("transitionWipe");
        case SlideshowTransitionType::none:
            break;
    }
    return QStringLiteral("transitionNone");
}

}  // namespace vf
