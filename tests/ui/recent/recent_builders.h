/*
 * Builds plain in-memory values, an album with its targets or a paired device, with defaults for
 * what a test leaves out. Times count from one fixed instant, so a test gives minutes and compares
 * orders without reading the real clock. A device and an album target belong together when both
 * are given the same fingerprint.
 */
#pragma once

// Albums and paired devices for the recent tab's tests.

#include <QList>
#include <QString>
#include <optional>

#include "app/library/recent_album.h"
#include "app/net/peers/favorite_device.h"

namespace vf::test {

// 2026-12-16T08:00:00Z plus the given minutes.
inline DateTime recentTime(qint64 minutes) {
    // The count is in microseconds, so one minute adds 60'000'000; minutes may be negative for an
    // earlier time.
    return DateTime{1'797'408'000'000'000 + minutes * 60'000'000, true};
}

// A target; an empty fingerprint is this device's own screen.
inline RecentAlbumTarget target(const QString& fingerprint, const QString& alias,
                                qint64 minutes = 0, qint64 useCount = 1,
                                DeviceType type = DeviceType::Android) {
    RecentAlbumTarget t;
    if (!fingerprint.isEmpty()) {
        t.fingerprint = fingerprint;
    }
    t.alias = alias;
    t.deviceType = type;
    t.lastUsedAt = recentTime(minutes);
    t.useCount = useCount;
    return t;
}

inline RecentAlbum recentAlbum(const QString& id, QList<RecentAlbumTarget> targets,
                               bool pinned = false) {
    RecentAlbum album;
    album.id = id;
    album.generatedTitle = QStringLiteral("Album ") + id;
    album.pinned = pinned;
    album.targets = std::move(targets);
    return album;
}

inline FavoriteDevice paired(const QString& fingerprint, const QString& alias,
                             const std::optional<QString>& edited = {},
                             DeviceType type = DeviceType::Windows) {
    FavoriteDevice device;
    // The id derives from the fingerprint, "fp-a" giving "id-fp-a", so two devices with one
    // fingerprint also share an id.
    device.id = QStringLiteral("id-") + fingerprint;
    device.fingerprint = fingerprint;
    device.alias = alias;
    device.editedAlias = edited;
    device.deviceType = type;
    return device;
}

}  // namespace vf::test
