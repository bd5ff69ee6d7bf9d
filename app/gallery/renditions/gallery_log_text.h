#pragma once

#include <QString>

#include "app/gallery/library/gallery_item.h"

namespace vf {

// A byte count for the show's log lines: "812 B", "14 KB", "2.4 MB", "1.1 GB".
QString formatByteSize(qint64 bytes);

// An item's display name for a log line: runs of CR and LF become one blank,
// beyond 60 characters it is cut to 57 and "..." follows; made safe for a
// log line like every outside text.
QString galleryItemLogName(const GalleryItem& item);

}  // namespace vf
