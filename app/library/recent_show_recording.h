#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/base/device_info.h"
#include "app/library/gallery_item.h"

namespace vf {

class GalleryLibraryNotifier;
class SettingsNotifier;

// Called by a show once it has started: when saving to recent is on, adds
// the show to the recent shows beside it and returns at once. The outcome
// is logged on `GallerySession` ("PREP recent write completed items=…
// elapsedMs=…" or "PREP recent write failed error=…"); it never reaches
// the show.
void maybeRecordShowInRecent(GalleryLibraryNotifier& library, const SettingsNotifier& settings,
                             QList<GalleryItem> items, QString alias, DeviceType deviceType,
                             std::optional<QString> fingerprint);

}  // namespace vf
