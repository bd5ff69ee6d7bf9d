/*
 * Keeps the callbacks and shared objects the slideshow screens call on, and finds the instance
 * belonging to an object's QML engine.
 */
#include "app/ui/slideshow/slideshow_services.h"

#include <QImage>

#include "app/gallery/renditions/gallery_preview.h"
#include "app/ui/components/engine_singleton.h"
#include "app/ui/slideshow/slide_picture_store.h"

namespace vf {

SlideshowServices::SlideshowServices(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    // Only the clock and the picture store get defaults; an absent std::function stays empty and
    // throws when called.
    if (!parts_.clock) {
        parts_.clock = systemClock();
    }
    if (!parts_.pictures) {
        parts_.pictures = std::make_shared<SlidePictureStore>();
    }
}

SlideshowServices::~SlideshowServices() = default;

SlideshowServices* SlideshowServices::of(QObject* object) {
    return engineSingletonOf<SlideshowServices>(object);
}

}  // namespace vf
