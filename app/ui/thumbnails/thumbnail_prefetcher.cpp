#include "app/ui/thumbnails/thumbnail_prefetcher.h"

#include <QPointer>
#include <QTimer>

#include "app/ui/components/engine_singleton.h"
#include "app/ui/thumbnails/thumbnail_prefetch.h"
#include "app/ui/thumbnails/thumbnail_service.h"

namespace vf {

ThumbnailPrefetcher::ThumbnailPrefetcher(QObject* parent) : QObject(parent) {}

ThumbnailPrefetcher::~ThumbnailPrefetcher() = default;

void ThumbnailPrefetcher::setItemKeys(const QStringList& keys) {
    if (keys != itemKeys_) {
        itemKeys_ = keys;
        emit inputsChanged();
        update();
    }
}

void ThumbnailPrefetcher::setSize(int size) {
    if (size != size_) {
        size_ = size;
        emit inputsChanged();
        update();
    }
}

void ThumbnailPrefetcher::componentComplete() {
    QQmlEngine* engine = qmlEngine(this);
    if (!engine) {
        return;
    }
    QPointer<ThumbnailService> service = engineSingleton<ThumbnailService>(engine);
    ThumbnailPrefetch::Parts parts;
    parts.load = [service](QString key, int size) -> QCoro::Task<> {
        const auto load = service ? service->load(key, size) : nullptr;
        if (load) {
            auto waiting = load->value();
            co_await waiting;
        }
    };
    parts.generation = [service] { return service ? service->generation() : 0; };
    parts.raiseGeneration = [service] { return service ? service->raiseGeneration() : 0; };
    parts.afterFrame = [this](std::function<void()> run) {
        QTimer::singleShot(0, this, std::move(run));
    };
    prefetch_ = std::make_unique<ThumbnailPrefetch>(std::move(parts));
    update();
}

void ThumbnailPrefetcher::update() {
    if (prefetch_) {
        prefetch_->update(size_, itemKeys_);
    }
}

}  // namespace vf
