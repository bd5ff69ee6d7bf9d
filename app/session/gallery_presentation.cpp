#include "app/session/gallery_presentation.h"

namespace vf {

namespace {
QString boolText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
}  // namespace

QString GalleryPresentation::toString() const {
    return QStringLiteral("GalleryPresentation(autoplay: ") + boolText(autoplay) +
           QStringLiteral(", intervalSeconds: ") + QString::number(intervalSeconds) +
           QStringLiteral(", transitionType: ") + slideshowTransitionTypeToString(transitionType) +
           QStringLiteral(", loop: ") + boolText(loop) + QStringLiteral(", shuffle: ") +
           boolText(shuffle) + QStringLiteral(", fullscreen: ") + boolText(fullscreen) +
           QLatin1Char(')');
}

GalleryPresentation presentationFromSettings(const SettingsState& settings) {
    return GalleryPresentation{
        .autoplay = settings.slideshowAutoplay,
        .intervalSeconds = settings.slideshowInterval,
        .transitionType = settings.slideshowTransitionType,
        .loop = settings.slideshowLoop,
        .shuffle = settings.slideshowShuffle,
        .fullscreen = settings.slideshowFullscreen,
    };
}

}  // namespace vf
