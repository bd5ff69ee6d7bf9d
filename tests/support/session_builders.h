/*
 * Builds show records filled in far enough to publish without any network or files. Ids and tokens
 * are constants, so two shows from the same builder share an id unless the test changes it.
 */
#pragma once

#include <QString>

#include "app/session/gallery_session_notifier.h"
#include "app/session/session_records.h"

namespace vf::test {

// The paths are only text and no file is created; a count of zero gives an empty list.
inline QList<GalleryItem> galleryItems(int n) {
    QList<GalleryItem> items;
    for (int i = 0; i < n; ++i) {
        GalleryItem item;
        item.displayName = QStringLiteral("photo-%1.jpg").arg(i);
        item.path = QStringLiteral("/photos/photo-%1.jpg").arg(i);
        items.append(item);
    }
    return items;
}

inline QList<GallerySessionItem> sessionItems(int n) {
    QList<GallerySessionItem> items;
    for (int i = 0; i < n; ++i) {
        // The id is the index in hexadecimal, padded with zeros to 32 digits: index 10 ends in 0a
        // and index 16 in 10. Ids are therefore distinct and can be worked out from the position.
        items.append(GallerySessionItem{QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'))});
    }
    return items;
}

// A prepared local show of n photos.
inline LocalGalleryShow localShow(int n, const GalleryDisplayState& state = {}) {
    LocalGalleryShow show;
    show.id = QStringLiteral("0b5e7c4e-6f0a-4c1e-9d2b-3f6a8e1c2d4f");
    show.items = galleryItems(n);
    show.state = state;
    show.preparing = false;
    show.stage = sessionStage::ready;
    // Done equals total, which agrees with the finished preparation set above.
    show.progressDone = n;
    show.progressTotal = n;
    return show;
}

// An incoming show of itemCount items of which `loaded` are known.
inline IncomingGallerySession incomingShow(int itemCount, int loaded,
                                           const GalleryDisplayState& state = {},
                                           bool supportsShuffle = true) {
    IncomingGallerySession show;
    show.sessionId = QStringLiteral("5f1c0e9a2b7d4c3e8a6f1b2c3d4e5f60");
    show.token = SessionToken(QStringLiteral("dG9rZW4tdG9rZW4tdG9rZW4tdG9rZW4tdG9rZW4tdG9r"));
    show.source = Device{QStringLiteral("192.168.1.20"),
                         41287,
                         QStringLiteral("0123456789abcdef0123456789abcdef01234567"),
                         QStringLiteral("Source"),
                         std::nullopt,
                         DeviceType::Linux};
    show.pairedDeviceId = QStringLiteral("pair-1");
    // The announced count is independent of the items held: incomingShow(10, 3) announces 10 and
    // holds the first 3, like a show still loading.
    show.itemCount = itemCount;
    show.items = sessionItems(loaded);
    show.state = state;
    show.canSourceControl = true;
    show.supportsShuffle = supportsShuffle;
    return show;
}

}  // namespace vf::test
