/*
 * Starts the write of a show to the recent shows and lets it run on its own, with the outcome
 * going to the log. The entry function checks the setting, starts the stopwatch and hands the
 * library's task to a coroutine that awaits it. That coroutine ends both success and failure in a
 * log line.
 */
#include "app/library/recent_show_recording.h"

#include <QCoroTask>
#include <QElapsedTimer>

#include "app/base/logging.h"
#include "app/library/gallery_library_notifier.h"
#include "app/settings/settings_notifier.h"

namespace vf {

namespace {

void logGalleryLine(const QString& text) {
    loggers::gallerySession().info(QStringLiteral("[Gallery] ") + text);
}

// The parameters are taken by value because the coroutine can outlive the call that started it.
// Both handlers are needed: with no one awaiting this task, an exception that left it would reach
// nobody.
QCoro::Task<> awaitRecentWrite(QCoro::Task<> write, qsizetype itemCount, QElapsedTimer stopwatch) {
    try {
        co_await write;
        logGalleryLine(QStringLiteral("PREP recent write completed items=") +
                       QString::number(itemCount) + QStringLiteral(" elapsedMs=") +
                       QString::number(stopwatch.elapsed()));
    } catch (const std::exception& e) {
        logGalleryLine(QStringLiteral("PREP recent write failed error=") +
                       QString::fromUtf8(e.what()));
    } catch (...) {
        logGalleryLine(QStringLiteral("PREP recent write failed error=unknown error"));
    }
}

}  // namespace

void maybeRecordShowInRecent(GalleryLibraryNotifier& library, const SettingsNotifier& settings,
                             QList<GalleryItem> items, QString alias, DeviceType deviceType,
                             std::optional<QString> fingerprint) {
    if (!settings.state().saveToRecent) {
        return;
    }
    QElapsedTimer stopwatch;
    stopwatch.start();
    // Taken before the items are moved into the call below, after which their number is no longer
    // known here.
    const qsizetype count = items.size();
    // The write runs beside the show; nobody keeps or awaits its task.
    awaitRecentWrite(library.recordShowInRecent(std::move(items), std::move(alias), deviceType,
                                                std::move(fingerprint)),
                     count, stopwatch);
}

}  // namespace vf
