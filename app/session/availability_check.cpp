#include "app/session/availability_check.h"

#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/base/clock.h"
#include "app/session/session_log.h"
#include "app/session/show_notice.h"

namespace vf {

namespace {

// What the workers of one check share.
struct CheckRun {
    ItemChecks checks;
    Clock* clock = nullptr;
    const SessionLog* log = nullptr;
    QList<GalleryItem> items;
    AvailabilityProgress progress;
    QList<bool> flags;
    qsizetype next = 0;
    int done = 0;
    int cacheHits = 0;
    int validated = 0;
    qint64 startedMs = 0;
    qint64 lastReportMs = 0;

    qint64 elapsedMs() const { return clock->monotonicMs() - startedMs; }
};

void reportProgress(CheckRun& run) {
    const int total = int(run.items.size());
    const qint64 elapsed = run.elapsedMs();
    if (run.done == total || elapsed - run.lastReportMs >= kAvailabilityProgressMs) {
        run.lastReportMs = elapsed;
        if (run.progress) {
            run.progress(run.done, total);
        }
    }
    if (run.done == total || run.done % kAvailabilityLogEvery == 0) {
        run.log->logGallery(QStringLiteral("PREP availability progress=") +
                            QString::number(run.done) + QLatin1Char('/') + QString::number(total) +
                            QStringLiteral(" elapsedMs=") + QString::number(elapsed));
    }
}

QCoro::Task<> checkWorker(std::shared_ptr<CheckRun> run) {
    while (run->next < run->items.size()) {
        const qsizetype index = run->next++;
        const GalleryItem item = run->items.at(index);
        bool available = false;
        if (run->checks.recentlyVerified && run->checks.recentlyVerified(item)) {
            ++run->cacheHits;
            available = true;
        } else {
            ++run->validated;
            try {
                auto checking = run->checks.available(item);
                available = co_await std::move(checking);
            } catch (...) {
                available = false;
            }
        }
        run->flags[index] = available;
        ++run->done;
        reportProgress(*run);
    }
}

}  // namespace

QCoro::Task<QList<GalleryItem>> checkItemsAvailability(ItemChecks checks, Clock& clock,
                                                       const SessionLog& log,
                                                       QList<GalleryItem> items,
                                                       AvailabilityProgress progress) {
    auto run = std::make_shared<CheckRun>();
    run->checks = std::move(checks);
    run->clock = &clock;
    run->log = &log;
    run->items = std::move(items);
    run->progress = std::move(progress);
    run->flags = QList<bool>(run->items.size(), false);
    run->startedMs = clock.monotonicMs();

    // Tasks start at once: all workers run side by side, then each is awaited.
    const int workers = int(std::min<qsizetype>(run->items.size(), kAvailabilityWorkers));
    std::vector<QCoro::Task<>> running;
    running.reserve(std::size_t(workers));
    for (int i = 0; i < workers; ++i) {
        running.push_back(checkWorker(run));
    }
    for (QCoro::Task<>& worker : running) {
        co_await std::move(worker);
    }

    QList<GalleryItem> available;
    for (qsizetype i = 0; i < run->items.size(); ++i) {
        if (run->flags.at(i)) {
            available.append(run->items.at(i));
        }
    }
    const qsizetype n = run->items.size();
    const qsizetype k = available.size();
    log.logGallery(QStringLiteral("PREP availability completed items=") + QString::number(n) +
                   QStringLiteral(" available=") + QString::number(k) +
                   QStringLiteral(" unavailable=") + QString::number(n - k) +
                   QStringLiteral(" cacheHits=") + QString::number(run->cacheHits) +
                   QStringLiteral(" validated=") + QString::number(run->validated) +
                   QStringLiteral(" elapsedMs=") + QString::number(run->elapsedMs()));
    co_return available;
}

std::optional<ShowNotice> availabilityNotice(int total, int available) {
    if (available >= total) {
        return std::nullopt;
    }
    return available > 0 ? ShowNotice::photosSkipped : ShowNotice::noPhotosAvailable;
}

}  // namespace vf
