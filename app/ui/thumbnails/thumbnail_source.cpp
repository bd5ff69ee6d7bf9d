#include "app/ui/thumbnails/thumbnail_source.h"

#include "app/ui/components/engine_singleton.h"
#include "app/ui/thumbnails/thumbnail_service.h"

namespace vf {

ThumbnailSource::ThumbnailSource(QObject* parent) : ItemImageSource(parent) {}

ThumbnailSource::~ThumbnailSource() = default;

void ThumbnailSource::findService(QQmlEngine* engine) {
    if (!service_ && engine) {
        service_ = engineSingleton<ThumbnailService>(engine);
    }
}

void ThumbnailSource::show(const QString& key, int size, int recordSize, bool immediate) {
    source_ = ThumbnailService::sourceUrl(key, size, recordSize);
    status_ = Status::ready;
    immediate_ = immediate;
}

void ThumbnailSource::restart() {
    if (!isComplete()) {
        return;
    }
    const qint64 generation = ++generation_;
    source_ = QUrl();
    status_ = Status::loading;
    immediate_ = false;
    const std::optional<ThumbnailBytes> cached =
        service_ ? service_->cached(itemKey_) : std::nullopt;
    if (cached) {
        show(itemKey_, decodeSize_, cached->size, true);
    }
    if (cached && cached->size >= decodeSize_) {
        emit stateChanged();
        return;
    }
    if (!service_ || !service_->item(itemKey_)) {
        status_ = cached ? Status::ready : Status::failed;
        emit stateChanged();
        return;
    }
    emit stateChanged();
    awaitLoad(generation, itemKey_, decodeSize_, cached.has_value());
}

QCoro::Task<> ThumbnailSource::awaitLoad(qint64 generation, QString key, int size,
                                         bool haveRecord) {
    auto alive = alive_;
    std::optional<ThumbnailBytes> record;
    if (const auto load = service_->load(key, size)) {
        try {
            auto waiting = load->value();
            record = co_await waiting;
        } catch (...) {
            record.reset();  // unavailable: the placeholder
        }
    }
    if (!*alive || generation != generation_) {
        co_return;
    }
    if (record) {
        show(key, size, record->size, false);
    } else if (!haveRecord) {
        status_ = Status::failed;
    } else {
        co_return;
    }
    emit stateChanged();
}

}  // namespace vf
