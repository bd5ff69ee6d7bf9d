#pragma once

#include <QCoroTask>
#include <QLocale>
#include <QString>
#include <optional>

#include "app/base/date_time.h"
#include "app/library/gallery_item.h"

namespace vf {

class GalleryRenditions;

// What the file-info dialog says about a photo's picture: "W×H (size)",
// either part alone when only that one is known, "" when neither is or
// anything fails. The dimensions of a library asset come from the library,
// those of a file from its image header (never decoded); the size is the
// file's length, else the size stored when it was picked. Never throws.
QCoro::Task<QString> photoInfoText(GalleryRenditions& renditions, GalleryItem item);

// The pure part: the text for what was found.
QString photoInfoText(std::optional<int> width, std::optional<int> height,
                      std::optional<qint64> bytes);

// The photo's time for the dialog: `takenAt`, else `modifiedAt`, in local
// time as the locale's medium date, " • " and its short time of day (hours
// and minutes); none when the photo has neither.
std::optional<QString> photoInfoDateText(const GalleryItem& item, const QLocale& locale);

// The locale's medium date pattern: its long date without the weekday and
// with abbreviated month names ("MMM d, yyyy" in English).
QString mediumDatePattern(const QLocale& locale);

}  // namespace vf
