#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "app/base/app_container.h"
#include "app/library/gallery_item.h"
#include "app/session/availability_check.h"
#include "app/session/session_log.h"

namespace vf {

// What a show started here needs of its photos: whether each is still
// there, and the display picture of one at an edge (with the word naming
// where its bytes came from), and what serving and making them counted
// since the last time asked (the source's part of the session summary).
// Made at the top from the renditions and the
// availability checks, which build on the shows themselves.
struct ShowPhotos {
    using SourceWord = std::function<void(const QString&)>;

    ItemChecks checks;
    std::function<QCoro::Task<std::optional<QByteArray>>(GalleryItem, qint64 edge, SourceWord)>
        displayRendition;
    std::function<SessionCounters()> takeCounters;
};

// Adds the source's counters of the show that ends to the summary's.
void addSourceCounters(SessionCounters& into, const SessionCounters& taken);

extern const Provider<ShowPhotos> showPhotosProvider;

}  // namespace vf
