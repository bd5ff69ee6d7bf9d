#include "app/ui/thumbnails/thumbnail_prefetch.h"

namespace vf {

namespace {

QCoro::Task<> runPrefetch(std::shared_ptr<ThumbnailPrefetch::Parts> parts, int size,
                          QStringList keys) {
    const qint64 generation = parts->raiseGeneration();
    for (const QString& key : keys.mid(0, ThumbnailPrefetch::kMaxItems)) {
        if (parts->generation() != generation) {
            co_return;
        }
        try {
            co_await parts->load(key, size);
        } catch (...) {
            // An unavailable photo does not stop the others.
        }
    }
}

}  // namespace

ThumbnailPrefetch::ThumbnailPrefetch(Parts parts)
    : parts_(std::make_shared<Parts>(std::move(parts))) {}

ThumbnailPrefetch::~ThumbnailPrefetch() {
    *alive_ = false;
    parts_->raiseGeneration();
}

QString ThumbnailPrefetch::signature(int size, const QStringList& keys) {
    return QString::number(size) + QLatin1Char(':') + keys.join(QLatin1Char('|'));
}

void ThumbnailPrefetch::update(int size, const QStringList& keys) {
    const QString next = signature(size, keys);
    if (signature_ == next) {
        return;
    }
    signature_ = next;
    parts_->afterFrame([this, alive = alive_, next, size, keys] {
        if (!*alive || signature_ != next) {
            return;
        }
        runPrefetch(parts_, size, keys);
    });
}

}  // namespace vf
