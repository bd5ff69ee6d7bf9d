#include "app/gallery/renditions/gallery_renditions.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "app/base/show_steps.h"
#include "app/gallery/renditions/fallback_rendition.h"
#include "app/gallery/renditions/native_rendition.h"
#include "app/session/display_edge.h"
#include "app/session/gallery_session_view.h"
#include "app/session/session_log.h"

namespace vf {

namespace {

const QString kLibraryPreviewPrefix = QStringLiteral("library-preview");

void report(const RenditionSourceCallback& source, const QString& word) {
    if (source) {
        source(word);
    }
}

}  // namespace

GalleryRenditions::GalleryRenditions(const GallerySessionView& sessions,
                                     std::shared_ptr<RenditionMemoryCache> memory,
                                     std::unique_ptr<RenditionDiskCache> disk,
                                     RenditionSources sources, QObject* parent)
    : QObject(parent),
      sessions_(sessions),
      memory_(std::move(memory)),
      disk_(std::move(disk)),
      sources_(std::move(sources)) {
    connect(&sessions_, &GallerySessionView::changed, this, &GalleryRenditions::onSessionsChanged);
}

GalleryRenditions::~GalleryRenditions() {
    *alive_ = false;
}

void GalleryRenditions::onSessionsChanged() {
    // The productions of ended shows are no longer shared; those still
    // running finish for their own callers.
    if (!sessions_.state().hasAnyShow()) {
        inFlight_.clear();
    }
}

QString GalleryRenditions::keyPrefix() const {
    const GallerySessionState& state = sessions_.state();
    if (state.local) {
        return state.local->id;
    }
    if (state.outgoing) {
        return state.outgoing->sessionId;
    }
    return kLibraryPreviewPrefix;
}

RenditionCounters GalleryRenditions::takeCounters() {
    return std::exchange(counters_, RenditionCounters{});
}

void GalleryRenditions::cacheRendition(const QString& key, QByteArray bytes) {
    memory_->put(key, std::move(bytes));
}

QCoro::Task<std::optional<QByteArray>> GalleryRenditions::serveGalleryAsset(
    QString opaqueId, GalleryAssetVariant variant, int edge) {
    const auto& outgoing = sessions_.state().outgoing;
    if (!outgoing) {
        co_return std::nullopt;
    }
    const GalleryItem* found = outgoing->itemsById.find(opaqueId);
    if (!found) {
        co_return std::nullopt;
    }
    const GalleryItem item = *found;
    const QString asked =
        galleryAssetVariantName(variant) + QLatin1Char('@') + QString::number(edge);
    logShowStep(QStringLiteral("source asset asked ") + asked);
    auto alive = alive_;
    auto loading = loadRendition(item, variant, edge);
    std::optional<QByteArray> bytes = co_await loading;
    if (!*alive || !bytes) {
        co_return bytes;
    }
    logShowStep(QStringLiteral("source asset ready ") + asked);
    counters_.sentCount += 1;
    counters_.sentBytes += bytes->size();
    if (sources_.networkLog) {
        sources_.networkLog(QStringLiteral("[Gallery] SEND ") + galleryAssetVariantName(variant) +
                            QLatin1Char('@') + QString::number(edge) + QLatin1Char(' ') +
                            formatByteSize(bytes->size()) + QStringLiteral(" \"") +
                            galleryItemLogName(item) + QLatin1Char('"'));
    }
    co_return bytes;
}

void GalleryRenditions::forgetInFlight(const QString& key,
                                       const std::shared_ptr<Production>& production) {
    auto found = inFlight_.find(key);
    if (found != inFlight_.end() && found.value() == production) {
        inFlight_.erase(found);
    }
}

QCoro::Task<std::optional<QByteArray>> GalleryRenditions::loadRendition(
    GalleryItem item, GalleryAssetVariant variant, qint64 edge, RenditionSourceCallback source) {
    const int normalised = normalisedRenditionEdge(variant, edge);
    const QString key = renditionKey(keyPrefix(), item, variant, normalised);
    if (std::optional<QByteArray> hit = memory_->get(key)) {
        counters_.memoryHits += 1;
        report(source, QStringLiteral("memory"));
        co_return hit;
    }
    counters_.memoryMisses += 1;
    if (auto running = inFlight_.value(key)) {
        report(source, QStringLiteral("in-flight"));
        auto joined = running->value();
        co_return co_await joined;
    }

    auto production = std::make_shared<Production>();
    inFlight_.insert(key, production);
    auto alive = alive_;
    std::optional<QByteArray> bytes;
    std::exception_ptr failure;
    try {
        auto producing = produceRendition(item, variant, normalised, source);
        bytes = co_await producing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        // Gone meanwhile: the joiners still get their answer.
        failure ? production->fail(failure) : production->finish(bytes);
        co_return std::nullopt;
    }
    forgetInFlight(key, production);
    if (failure) {
        production->fail(failure);
        report(source, QStringLiteral("failed"));
        co_return std::nullopt;
    }
    if (bytes && !bytes->isEmpty() && sessions_.state().hasAnyShow()) {
        cacheRendition(key, *bytes);
    }
    production->finish(bytes);
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> GalleryRenditions::produceRendition(
    GalleryItem item, GalleryAssetVariant variant, int edge, RenditionSourceCallback source) {
    const int size = variant == GalleryAssetVariant::thumbnail ? kThumbnailEdge : edge;
    const int quality = renditionQuality(variant);
    if (sessions_.state().outgoing) {
        if (std::optional<QByteArray> stored = disk_->readRendition(item, variant, size, quality)) {
            counters_.diskHits += 1;
            report(source, QStringLiteral("disk"));
            co_return stored;
        }
        counters_.diskMisses += 1;
    }
    auto alive = alive_;
    if (variant == GalleryAssetVariant::thumbnail) {
        auto sharing = thumbnailFromDisplay(item, size, quality);
        std::optional<QByteArray> shared = co_await std::move(sharing);
        if (!*alive) {
            co_return shared;
        }
        if (shared) {
            if (sessions_.state().outgoing) {
                writeLater(*shared, size, item, quality, variant);
            }
            report(source, QStringLiteral("generated"));
            co_return shared;
        }
        // No display picture, or one that failed or could not be used: the
        // thumbnail is made on its own.
    }
    auto producing = item.kind == GalleryItemKind::mobileLibraryAsset
                         ? produceFromLibrary(item, size, quality)
                         : produceFromFile(item, variant, size, quality);
    Made made = co_await producing;
    if (!*alive) {
        co_return made.bytes;
    }
    if (made.unavailable) {
        report(source, QStringLiteral("unavailable"));
        co_return std::nullopt;
    }
    std::optional<QByteArray> bytes = std::move(made.bytes);
    if (bytes && bytes->isEmpty()) {
        bytes.reset();
    }
    if (bytes && sessions_.state().outgoing) {
        writeLater(*bytes, size, item, quality, variant);
    }
    report(source, bytes ? QStringLiteral("generated") : QStringLiteral("failed"));
    co_return bytes;
}

std::shared_ptr<GalleryRenditions::Production> GalleryRenditions::displayProductionOf(
    const GalleryItem& item) const {
    const QString prefix = keyPrefix();
    for (const int edge : kDisplayEdges) {
        if (auto running =
                inFlight_.value(renditionKey(prefix, item, GalleryAssetVariant::display, edge))) {
            return running;
        }
    }
    return nullptr;
}

QCoro::Task<std::optional<QByteArray>> GalleryRenditions::thumbnailFromDisplay(GalleryItem item,
                                                                               int edge,
                                                                               int quality) {
    if (item.kind == GalleryItemKind::mobileLibraryAsset || !item.path) {
        co_return std::nullopt;
    }
    std::optional<QByteArray> picture;
    if (std::shared_ptr<Production> display = displayProductionOf(item)) {
        try {
            auto joined = display->value();
            picture = co_await std::move(joined);
        } catch (...) {
            co_return std::nullopt;  // its caller hears of the failure
        }
    } else {
        const QString prefix = keyPrefix();
        for (const int displayEdge : kDisplayEdges) {
            const QString key =
                renditionKey(prefix, item, GalleryAssetVariant::display, displayEdge);
            if (memory_->contains(key)) {
                picture = memory_->get(key);
                break;
            }
        }
    }
    if (!picture || picture->isEmpty()) {
        co_return std::nullopt;
    }
    auto making = createThumbnailFromDisplayPicture(*item.path, *picture, edge, quality);
    QByteArray bytes = co_await std::move(making);
    if (bytes.isEmpty()) {
        co_return std::nullopt;
    }
    co_return bytes;
}

QCoro::Task<GalleryRenditions::Made> GalleryRenditions::produceFromLibrary(GalleryItem item,
                                                                           int edge, int quality) {
    auto resolving = resolveLibraryAsset(item);
    const std::optional<PhotoLibraryAsset> asset = co_await resolving;
    if (!asset) {
        co_return Made{std::nullopt, true};
    }
    const QSize size = libraryThumbnailSize(*asset, edge);
    auto thumbnail = sources_.photoLibrary->thumbnail(*asset, size.width(), size.height(), quality);
    QByteArray bytes = co_await thumbnail;
    co_return Made{std::move(bytes), false};
}

QCoro::Task<GalleryRenditions::Made> GalleryRenditions::produceFromFile(GalleryItem item,
                                                                        GalleryAssetVariant variant,
                                                                        int edge, int quality) {
    auto resolving = resolveGalleryItemFile(item);
    const std::optional<QString> path = co_await resolving;
    if (!path) {
        co_return Made{std::nullopt, true};
    }
    FallbackRenditionRequest request;
    request.variant = variant;
    request.quality = quality;
    request.displayEdge = edge;
    auto rendering = renderFile(*path, edge, quality, request);
    QByteArray bytes = co_await rendering;
    co_return Made{std::move(bytes), false};
}

void GalleryRenditions::writeLater(QByteArray bytes, int edge, GalleryItem item, int quality,
                                   GalleryAssetVariant variant) {
    // Not awaited: the request that made the bytes does not wait for the disk.
    disk_->writeRenditionInBackground(std::move(bytes), edge, std::move(item), quality, variant);
}

QCoro::Task<QByteArray> GalleryRenditions::renderFile(QString path, int edge, int quality,
                                                      FallbackRenditionRequest fallback) {
    HostChannel* channel = sources_.hostChannel ? sources_.hostChannel() : nullptr;
    auto asking = createNativeRendition(channel, edge, path, quality);
    std::optional<QByteArray> native = co_await asking;
    if (native) {
        co_return *native;
    }
    std::optional<QByteArray> file = sources_.files->readAll(path);
    if (!file) {
        throw std::runtime_error("the photo's file cannot be read");
    }
    auto rendering = createFallbackRendition(std::move(*file), fallback);
    QByteArray bytes = co_await rendering;
    co_return bytes;
}

QCoro::Task<> GalleryRenditions::afterDisplayPictures() {
    if (!sessions_.state().outgoing) {
        co_return;
    }
    // The display waits for these, and this device's own screens can wait
    // a little: a rendition made beside them would slow them down.
    const QString display =
        QLatin1Char(':') + galleryAssetVariantName(GalleryAssetVariant::display) + QLatin1Char(':');
    std::vector<std::shared_ptr<Production>> running;
    for (auto it = inFlight_.cbegin(); it != inFlight_.cend(); ++it) {
        if (it.key().contains(display)) {
            running.push_back(it.value());
        }
    }
    for (const std::shared_ptr<Production>& production : running) {
        try {
            auto joined = production->value();
            co_await std::move(joined);
        } catch (...) {
            // Its own callers hear of the failure.
        }
    }
}

QCoro::Task<std::optional<QByteArray>> GalleryRenditions::renderItem(
    GalleryItem item, int edge, int quality, FallbackRenditionRequest fallback) {
    auto alive = alive_;
    if (fallback.variant == GalleryAssetVariant::thumbnail) {
        auto sharing = thumbnailFromDisplay(item, edge, quality);
        std::optional<QByteArray> shared = co_await std::move(sharing);
        if (!*alive || shared) {
            co_return shared;
        }
    }
    auto waiting = afterDisplayPictures();
    co_await std::move(waiting);
    if (!*alive) {
        co_return std::nullopt;
    }
    if (item.kind == GalleryItemKind::mobileLibraryAsset) {
        auto producing = produceFromLibrary(item, edge, quality);
        Made made = co_await producing;
        co_return made.bytes;
    }
    try {
        auto resolving = resolveGalleryItemFile(item);
        const std::optional<QString> path = co_await resolving;
        if (!path) {
            co_return std::nullopt;
        }
        auto rendering = renderFile(*path, edge, quality, fallback);
        QByteArray bytes = co_await rendering;
        co_return bytes;
    } catch (...) {
        // A file that cannot be rendered gives no picture.
    }
    co_return std::nullopt;
}

QSize libraryThumbnailSize(const PhotoLibraryAsset& asset, int edge) {
    const bool turned = asset.orientationDegrees == 90 || asset.orientationDegrees == 270;
    const int w = std::max(1, turned ? asset.height : asset.width);
    const int h = std::max(1, turned ? asset.width : asset.height);
    const double scale = std::min(1.0, double(edge) / double(std::max(w, h)));
    return {std::max(1, int(std::lround(w * scale))), std::max(1, int(std::lround(h * scale)))};
}

QCoro::Task<std::optional<PhotoLibraryAsset>> GalleryRenditions::resolveLibraryAsset(
    GalleryItem item) {
    if (item.kind != GalleryItemKind::mobileLibraryAsset || !item.assetId) {
        co_return std::nullopt;
    }
    const QString id = *item.assetId;
    auto availability = sources_.availability;
    std::optional<PhotoLibraryAsset> asset;
    try {
        auto finding = sources_.photoLibrary->findAsset(id);
        asset = co_await finding;
    } catch (...) {
        asset.reset();  // a failed look-up counts as not found
    }
    if (asset) {
        availability->markAssetsVerified({id});
    } else {
        availability->remove(id);
    }
    co_return asset;
}

QCoro::Task<std::optional<QString>> GalleryRenditions::resolveGalleryItemFile(GalleryItem item) {
    if (item.kind == GalleryItemKind::mobileLibraryAsset) {
        auto resolving = resolveLibraryAsset(item);
        const std::optional<PhotoLibraryAsset> asset = co_await resolving;
        co_return asset ? asset->filePath : std::nullopt;
    }
    if (item.path && sources_.files->isFile(*item.path)) {
        co_return item.path;
    }
    co_return std::nullopt;
}

}  // namespace vf
