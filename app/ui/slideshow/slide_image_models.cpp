#include "app/ui/slideshow/slide_image_models.h"

#include <QPointer>

#include "app/base/show_steps.h"
#include "app/gallery/renditions/gallery_asset_variant.h"
#include "app/gallery/renditions/gallery_preview.h"
#include "app/gallery/renditions/local_slide_preloader_state.h"
#include "app/gallery/renditions/remote_slide_image_state.h"
#include "app/gallery/renditions/remote_slide_source.h"
#include "app/gallery/renditions/slide_downloads.h"
#include "app/session/gallery_session_view.h"
#include "app/ui/slideshow/qml_slide_view.h"
#include "app/ui/slideshow/slide_picture_store.h"
#include "app/ui/slideshow/slideshow_screen_model.h"
#include "app/ui/slideshow/slideshow_services.h"

namespace vf {

namespace {

QString incomingSessionId(const SlideshowServices* services) {
    if (!services || !services->parts().sessions) {
        return QString();
    }
    const auto& incoming = services->parts().sessions->state().incoming;
    return incoming ? incoming->sessionId : QString();
}

}  // namespace

IncomingSlideModel::IncomingSlideModel(QObject* parent) : QObject(parent) {
    connect(this, &IncomingSlideModel::inputsChanged, this, &IncomingSlideModel::configure);
    changes_.track();
}

IncomingSlideModel::~IncomingSlideModel() {
    if (view_) {
        view_->unmount();
    }
}

void IncomingSlideModel::componentComplete() {
    services_ = SlideshowServices::of(this);
    if (!services_ || !services_->parts().remoteSlides) {
        return;
    }
    view_ = std::make_shared<QmlSlideView>(this, services_);
    state_ = std::make_unique<RemoteSlideImageState>(*services_->parts().remoteSlides,
                                                     *services_->parts().clock, view_);
    connect(state_.get(), &RemoteSlideImageState::changed, this,
            [this] { [[maybe_unused]] auto take = takePictures(); });
    configure();
}

void IncomingSlideModel::configure() {
    if (!state_) {
        return;
    }
    RemoteSlideConfig config;
    config.position = position_;
    config.opaqueId = opaqueId_;
    config.decodeEdge = displayEdge_;
    config.orderRevision = orderRevision_;
    config.peerReachable = peerReachable_;
    state_->configure(config);
}

QCoro::Task<> IncomingSlideModel::takePictures() {
    const QPointer<IncomingSlideModel> self(this);
    const std::shared_ptr<QmlSlideView> view = view_;
    const QString sessionId = incomingSessionId(services_);
    changes_.notify();
    const auto& thumbnail = state_->thumbnailBytes();
    if (thumbnail && !thumbnail->isEmpty() && thumbnailSource_.isEmpty()) {
        const QString key =
            slideDownloadKey(sessionId, opaqueId_, GalleryAssetVariant::thumbnail, 256);
        try {
            co_await view->decodeIntoPictureCache(key, *thumbnail, kThumbnailEdge);
            if (!self || !view->holds(key)) {
                co_return;
            }
            thumbnailSource_ = SlidePictureStore::sourceOf(key);
            changes_.notify();
        } catch (const std::exception&) {
            // A thumbnail that is no picture is not shown.
        }
    }
    if (!self || !state_) {
        co_return;
    }
    const auto& display = state_->displayBytes();
    if (display && !display->isEmpty() && displaySource_.isEmpty()) {
        const QString key =
            slideDownloadKey(sessionId, opaqueId_, GalleryAssetVariant::display, displayEdge_);
        try {
            co_await view->decodeIntoPictureCache(
                key, *display, normalisedRenditionEdge(GalleryAssetVariant::display, displayEdge_));
            if (!self || !view->holds(key)) {
                co_return;
            }
            displaySource_ = SlidePictureStore::sourceOf(key);
            logShowStep(QStringLiteral("display picture decoded"));
        } catch (const std::exception&) {
            if (!self) {
                co_return;
            }
            displayBroken_ = true;
        }
        changes_.notify();
    }
}

bool IncomingSlideModel::spinner() const {
    return state_ && state_->loadingIndicator() && thumbnailSource_.isEmpty() &&
           displaySource_.isEmpty();
}

bool IncomingSlideModel::showError() const {
    if (!state_) {
        return false;
    }
    if (displayBroken_) {
        return true;
    }
    const bool noDisplay = !state_->displayBytes() || state_->displayBytes()->isEmpty();
    return state_->fetchFinished() && noDisplay && !state_->thumbnailBytes();
}

bool IncomingSlideModel::showRetry() const {
    if (!state_) {
        return false;
    }
    const bool noDisplay = !state_->displayBytes() || state_->displayBytes()->isEmpty();
    return state_->fetchFinished() && noDisplay && state_->thumbnailBytes().has_value();
}

void IncomingSlideModel::retry() {
    if (state_) {
        [[maybe_unused]] auto load = state_->loadRemoteSlide();
    }
}

void IncomingSlideModel::displayShown() {
    if (state_ && !state_->displayShown()) {
        logShowStep(QStringLiteral("display picture shown"));
        state_->displayFramePainted();
    }
}

LocalSlideModel::LocalSlideModel(QObject* parent) : SlideElement(parent) {
    changes_.track();
}

LocalSlideModel::~LocalSlideModel() = default;

void LocalSlideModel::componentComplete() {
    SlideshowServices* services = SlideshowServices::of(this);
    if (!services) {
        return;
    }
    view_ = std::make_shared<QmlSlideView>(this, services);
    const QPointer<SlideshowScreenModel> screen(screen_);
    preloader_ = std::make_unique<LocalSlidePreloaderState>(
        view_, [screen]() -> std::optional<GalleryDisplayState> {
            return screen ? screen->followedState() : std::nullopt;
        });
    loadOnInputChanges();
    [[maybe_unused]] auto loading = load();
}

QCoro::Task<> LocalSlideModel::load() {
    if (!screen_ || item_ < 0 || item_ >= screen_->localItems().size()) {
        co_return;
    }
    GalleryPreview preview;
    preview.item = screen_->localItems().at(item_);
    preview.edge = displayEdge_;
    preview.quality = kLocalSlideQuality;
    LocalSlideConfig config;
    config.position = position_;
    config.items = screen_->localItems();
    config.state = screen_->displayState();
    config.decodeEdge = displayEdge_;
    preloader_->configure(config);
    const QString key = QmlSlideView::previewKey(preview);
    logShowStep(QStringLiteral("local picture asked@") + QString::number(displayEdge_));
    const Precached got = co_await precacheNewest(preview, QSize(displayEdge_, displayEdge_));
    if (got == Precached::stale) {
        co_return;
    }
    logShowStep(QStringLiteral("local picture ready@") + QString::number(displayEdge_));
    // The old picture stays until the new one is there.
    failed_ = got == Precached::failed;
    if (!failed_) {
        source_ = SlidePictureStore::sourceOf(key);
    }
    changes_.notify();
}

QString LocalSlideModel::name() const {
    if (!screen_ || item_ < 0 || item_ >= screen_->localItems().size()) {
        return QString();
    }
    return screen_->localItems().at(item_).displayName;
}

void LocalSlideModel::pictureShown() {
    logShowStep(QStringLiteral("local picture shown"));
    if (preloader_) {
        preloader_->framePainted();
    }
}

SessionThumbnailModel::SessionThumbnailModel(QObject* parent) : QObject(parent) {
    changes_.track();
}

void SessionThumbnailModel::setOpaqueId(const QString& id) {
    if (id == opaqueId_) {
        return;
    }
    opaqueId_ = id;
    source_.clear();
    failed_ = false;
    changes_.notify();
    [[maybe_unused]] auto loading = load(id);
}

void SessionThumbnailModel::fail(const QString& opaqueId) {
    if (opaqueId_ == opaqueId) {
        failed_ = true;
        changes_.notify();
    }
}

QCoro::Task<> SessionThumbnailModel::load(QString opaqueId) {
    SlideshowServices* services = SlideshowServices::of(this);
    if (!services || !services->parts().remoteSlides || opaqueId.isEmpty()) {
        co_return;
    }
    const QPointer<SlideshowServices> guard(services);
    const QPointer<SessionThumbnailModel> self(this);
    const QString sessionId = incomingSessionId(services);
    const QString key = slideDownloadKey(sessionId, opaqueId, GalleryAssetVariant::thumbnail, 256);
    const std::shared_ptr<SlidePictureStore> pictures = services->parts().pictures;
    if (!pictures->contains(key)) {
        const quint64 generation = pictures->generation();
        const std::optional<QByteArray> bytes =
            co_await services->parts().remoteSlides->fetchSessionAsset(
                opaqueId, GalleryAssetVariant::thumbnail, 256);
        if (!self) {
            co_return;
        }
        if (!bytes || bytes->isEmpty()) {
            fail(opaqueId);
            co_return;
        }
        const QImage image = co_await decodePicture(*bytes, kThumbnailEdge);
        if (!self) {
            co_return;
        }
        if (image.isNull()) {
            fail(opaqueId);
            co_return;
        }
        pictures->insertOfGeneration(generation, key, image);
    }
    // A store cleared meanwhile (the show ended) kept nothing to name.
    if (self && opaqueId_ == opaqueId && pictures->contains(key)) {
        source_ = SlidePictureStore::sourceOf(key);
        changes_.notify();
    }
}

}  // namespace vf
