/*
 * Keeps the history of recent shows as plain list transformations: each takes albums or targets
 * and returns or sorts a list, with no state between calls. Recording a show finds its album by
 * the hash of the item keys, or makes one with a generated title, and counts the target up. The
 * list then goes through merging by hash and through pruning, which also sorts it. Targets are
 * matched by fingerprint throughout, a missing fingerprint being a value of its own.
 */
#include "app/library/recent_shows.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace vf {

QString selectionHash(const QList<GalleryItem>& items) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool first = true;
    for (const GalleryItem& item : items) {
        if (!first) {
            // The separator goes only between keys: "a" and "b" hash as "a\nb", a single "a" as
            // "a", and an empty list as no bytes at all.
            hash.addData(QByteArrayView("\n", 1));
        }
        first = false;
        hash.addData(galleryItemKey(item).toUtf8());
    }
    return QString::fromLatin1(hash.result().toHex());
}

QList<RecentAlbum> mergeRecentAlbumsByHash(const QList<RecentAlbum>& albums,
                                           const std::optional<QString>& preferredId) {
    QList<RecentAlbum> merged;
    // Maps each hash to an index in `merged`. The list only grows and its entries are replaced in
    // place, so the indexes stay valid.
    QHash<QString, qsizetype> placeOfHash;
    for (const RecentAlbum& album : albums) {
        auto it = placeOfHash.constFind(album.selectionHash);
        if (it == placeOfHash.cend()) {
            placeOfHash.insert(album.selectionHash, merged.size());
            merged.append(album);
            continue;
        }
        RecentAlbum& kept = merged[*it];
        const bool takeNew = preferredId && album.id == *preferredId;
        // A copy, because `other` may refer to the very slot that is overwritten below; the slot
        // must keep its old targets until both lists are merged.
        RecentAlbum keeper = takeNew ? album : kept;
        const RecentAlbum& other = takeNew ? kept : album;
        // The keeper's targets go first, so for equal times its alias and device type win.
        keeper.targets = mergeRecentAlbumTargets(keeper.targets, other.targets);
        kept = std::move(keeper);
    }
    return merged;
}

namespace {

// A stable sort that orders positions and then copies the records once:
// the lists are short, and it keeps the records themselves out of the
// sort's moves.
template <class T, class Before>
void stableSortByPosition(QList<T>& list, Before before) {
    // Holds old positions in their new order. Sorting times 10, 30, 20 newest first turns 0, 1, 2
    // into 1, 2, 0, and the records are then copied in that order.
    std::vector<qsizetype> order(std::size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        order[std::size_t(i)] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return before(list.at(a), list.at(b)); });
    // Positions still ascending mean nothing moved, so the list is left untouched and no record is
    // copied.
    if (std::is_sorted(order.begin(), order.end())) {
        return;
    }
    QList<T> sorted;
    sorted.reserve(list.size());
    for (qsizetype i : order) {
        sorted.append(list.at(i));
    }
    list = std::move(sorted);
}

}  // namespace

void sortTargetsNewestFirst(QList<RecentAlbumTarget>& targets) {
    stableSortByPosition(targets, [](const RecentAlbumTarget& a, const RecentAlbumTarget& b) {
        return a.lastUsedAt.microsSinceEpoch > b.lastUsedAt.microsSinceEpoch;
    });
}

QList<RecentAlbumTarget> mergeRecentAlbumTargets(const QList<RecentAlbumTarget>& first,
                                                 const QList<RecentAlbumTarget>& second) {
    QList<RecentAlbumTarget> merged;
    // An ordered map, since an optional compares by itself: the empty one sorts before every text
    // and so gets its own entry.
    std::map<std::optional<QString>, qsizetype> placeOf;
    auto add = [&](const RecentAlbumTarget& t) {
        auto it = placeOf.find(t.fingerprint);
        if (it == placeOf.end()) {
            placeOf.emplace(t.fingerprint, merged.size());
            merged.append(t);
            return;
        }
        RecentAlbumTarget& present = merged[it->second];
        // Summed before `present` may be overwritten. A target with 3 uses at time 10 merged with
        // one of 2 uses at time 20 gives 5 uses with the second one's alias, type and time.
        const qint64 count = present.useCount + t.useCount;
        // For equal times the target added first stays.
        if (t.lastUsedAt.microsSinceEpoch > present.lastUsedAt.microsSinceEpoch) {
            present = t;
        }
        present.useCount = count;
    };
    for (const RecentAlbumTarget& t : first) {
        add(t);
    }
    for (const RecentAlbumTarget& t : second) {
        add(t);
    }
    sortTargetsNewestFirst(merged);
    return merged;
}

int recentPruneLimit(int maxEntries) {
    // A limit of 0 becomes 5, 40 stays, and 500 becomes 100.
    return std::clamp(maxEntries, 5, 100);
}

QList<RecentAlbum> pruneRecentAlbums(const QList<RecentAlbum>& albums, int maxEntries) {
    const std::size_t limit = std::size_t(recentPruneLimit(maxEntries));
    struct Use {
        QString albumId;
        qint64 lastUsedMicros;
    };
    // The uses of unpinned albums, grouped by device. An album shown on two devices stands in two
    // groups and can lose its target in one while keeping the other.
    std::map<std::optional<QString>, std::vector<Use>> groups;
    for (const RecentAlbum& album : albums) {
        // Pinned albums take up none of a device's places, so they push no unpinned album out.
        if (album.pinned) {
            continue;
        }
        for (const RecentAlbumTarget& t : album.targets) {
            groups[t.fingerprint].push_back(Use{album.id, t.lastUsedAt.microsSinceEpoch});
        }
    }
    std::set<std::pair<QString, std::optional<QString>>> dropped;
    for (auto& [fingerprint, uses] : groups) {
        // Stable, so among equal times the album earlier in the list keeps its place.
        std::stable_sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) {
            return a.lastUsedMicros > b.lastUsedMicros;
        });
        // With a limit of 5 and 7 uses, the uses at indexes 5 and 6 are dropped.
        for (std::size_t i = limit; i < uses.size(); ++i) {
            dropped.emplace(uses[i].albumId, fingerprint);
        }
    }
    QList<RecentAlbum> result;
    for (const RecentAlbum& album : albums) {
        // When no device is over the limit, the albums are taken over whole, including an unpinned
        // one that has no targets.
        if (album.pinned || dropped.empty()) {
            result.append(album);
            continue;
        }
        QList<RecentAlbumTarget> kept;
        for (const RecentAlbumTarget& t : album.targets) {
            if (!dropped.contains({album.id, t.fingerprint})) {
                kept.append(t);
            }
        }
        if (kept.isEmpty()) {
            continue;
        }
        RecentAlbum staying = album;
        staying.targets = kept;
        result.append(std::move(staying));
    }
    // Needed even when nothing was dropped, because callers get a sorted list whatever the order
    // of the input.
    sortRecentAlbums(result);
    return result;
}

bool compareRecentAlbums(const RecentAlbum& a, const RecentAlbum& b) {
    if (a.pinned != b.pinned) {
        return a.pinned;
    }
    // An album without targets counts as used at the earliest time and so comes after the used
    // ones of its pinned state.
    const qint64 usedA = latestTargetUse(a).microsSinceEpoch;
    const qint64 usedB = latestTargetUse(b).microsSinceEpoch;
    if (usedA != usedB) {
        return usedA > usedB;
    }
    if (a.createdAt.microsSinceEpoch != b.createdAt.microsSinceEpoch) {
        return a.createdAt.microsSinceEpoch > b.createdAt.microsSinceEpoch;
    }
    // The id settles full ties, so albums with different ids have one fixed order whatever the
    // input order was.
    return a.id < b.id;
}

void sortRecentAlbums(QList<RecentAlbum>& albums) {
    stableSortByPosition(albums, &compareRecentAlbums);
}

QString uniqueRecentAlbumTitle(const QString& base, const QList<RecentAlbum>& existing,
                               const std::function<QString(int)>& numbered) {
    // Only generated titles are collected; a custom title equal to `base` does not block it.
    QSet<QString> taken;
    for (const RecentAlbum& album : existing) {
        taken.insert(album.generatedTitle);
    }
    if (!taken.contains(base)) {
        return base;
    }
    // The loop has no upper bound, so `numbered` must give a different text for each number. If
    // the base and numbered(2) are taken, the result is numbered(3).
    for (int n = 2;; ++n) {
        QString candidate = numbered(n);
        if (!taken.contains(candidate)) {
            return candidate;
        }
    }
}

namespace {

void appendDistinct(QStringList& names, const QString& name) {
    if (!names.contains(name)) {
        names.append(name);
    }
}

// The folder names of the files: the last component of each file's folder,
// leaving out the empty text, "." and the root's separator.
QStringList folderNames(const QList<GalleryItem>& items) {
    QStringList names;
    for (const GalleryItem& item : items) {
        // Items of another kind or without a path add no folder and do not prevent a title from
        // the others.
        if (item.kind != GalleryItemKind::desktopFile || !item.path) {
            continue;
        }
        const QString name = pathBasename(pathDirname(*item.path)).trimmed();
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("/")) {
            continue;
        }
        appendDistinct(names, name);
    }
    return names;
}

}  // namespace

// The sources are tried from the most to the least specific, and the first that fits decides. A
// single album name, the photo-library title, a single item's name and a single folder name are
// returned as they are, so several albums can share such a title; the other cases are made unique
// against `existing`.
QString generateRecentAlbumTitle(const QList<GalleryItem>& items,
                                 const QList<RecentAlbum>& existing, const GalleryTexts& texts) {
    QStringList albumNames;
    for (const GalleryItem& item : items) {
        const QString name = item.sourceAlbumName.value_or(QString()).trimmed();
        if (!name.isEmpty()) {
            appendDistinct(albumNames, name);
        }
    }
    if (albumNames.size() == 1) {
        return albumNames.first();
    }
    if (albumNames.size() > 1) {
        const QString first = albumNames.first();
        return uniqueRecentAlbumTitle(first, existing,
                                      [&](int n) { return texts.nameNumber(first, n); });
    }
    if (std::any_of(items.begin(), items.end(), &isPhotoLibraryUrlItem)) {
        return texts.album();
    }
    if (items.size() == 1) {
        return items.first().displayName;
    }
    const QStringList folders = folderNames(items);
    if (folders.size() == 1) {
        return folders.first();
    }
    if (folders.size() > 1) {
        const QString first = folders.first();
        return uniqueRecentAlbumTitle(first, existing,
                                      [&](int n) { return texts.namePlusCount(first, n); });
    }
    const QString generic = texts.album();
    return uniqueRecentAlbumTitle(generic, existing,
                                  [&](int n) { return texts.nameNumber(generic, n); });
}

QList<RecentAlbum> recordShowInHistory(const QList<RecentAlbum>& history, const ShowRecord& show,
                                       const DateTime& now, const QString& newId, int maxEntries,
                                       const GalleryTexts& texts) {
    if (show.items.isEmpty()) {
        return history;
    }
    const QString hash = selectionHash(show.items);
    // Changes go to this copy; the title below is still chosen against the full `history`.
    QList<RecentAlbum> list = history;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const RecentAlbum& a) { return a.selectionHash == hash; });
    // The target as this show alone would leave it, with one use.
    const RecentAlbumTarget fresh{show.fingerprint, show.alias, show.deviceType, now, 1};
    RecentAlbum album;
    if (found == list.end()) {
        album.id = newId;
        album.orderedItems = show.items;
        album.selectionHash = hash;
        album.generatedTitle = generateRecentAlbumTitle(show.items, history, texts);
        album.createdAt = now;
        album.targets = {fresh};
    } else {
        // Copied out before the erase, which invalidates `found`. Id, creation time, titles and
        // pinned state carry over to the updated album.
        album = *found;
        list.erase(found);
        auto target = std::find_if(
            album.targets.begin(), album.targets.end(),
            [&](const RecentAlbumTarget& t) { return t.fingerprint == show.fingerprint; });
        if (target == album.targets.end()) {
            album.targets.append(fresh);
        } else {
            // Alias, device type and time come from this show and only the count from the old
            // target, so 3 uses become 4.
            RecentAlbumTarget counted = fresh;
            counted.useCount = target->useCount + 1;
            *target = counted;
        }
        // The target just used may stand anywhere in the list, and stored targets are kept newest
        // first.
        sortTargetsNewestFirst(album.targets);
    }
    // At the front, this album is the one kept if the merge meets its hash again. Its final place
    // comes from the sort in pruning, so pinned albums still precede an unpinned one.
    list.prepend(std::move(album));
    return pruneRecentAlbums(mergeRecentAlbumsByHash(list, std::nullopt), maxEntries);
}

qsizetype recentTargetCount(const QList<RecentAlbum>& albums) {
    qsizetype count = 0;
    for (const RecentAlbum& album : albums) {
        // A device counts once for each album that has it, so one screen in two albums adds 2.
        count += album.targets.size();
    }
    return count;
}

}  // namespace vf
