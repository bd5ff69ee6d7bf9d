#pragma once

#include <QSet>
#include <QString>
#include <QtGlobal>
#include <functional>

#include "app/library/gallery_item.h"

namespace vf {

// What the shows of this device moved, written out by the summary line when
// the last show ends.
struct SessionCounters {
    qint64 photosSent = 0;
    qint64 bytesSent = 0;
    qint64 photosReceived = 0;
    qint64 bytesReceived = 0;
    qint64 sourceMemoryHits = 0;
    qint64 sourceMemoryMisses = 0;
    qint64 sourceDiskHits = 0;
    qint64 sourceDiskMisses = 0;
    qint64 displayMemoryHits = 0;
    qint64 displayMemoryMisses = 0;

    friend bool operator==(const SessionCounters&, const SessionCounters&) = default;
};

// "512 B", "2 KB", "1.5 MB", "2.0 GB": whole kilobytes, megabytes and
// gigabytes with one decimal.
QString formatByteSize(qint64 bytes);

// A photo's name for a log line: runs of line breaks become one space,
// beyond 60 characters it is cut to 57 and "...", and what remains passes
// the general log-text rule.
QString galleryItemLogName(const GalleryItem& item);

// The summary's parts in their order ("sent=3/1.5 MB", ...); empty when
// nothing was counted.
QStringList sessionSummaryParts(const SessionCounters& counters);

// The lines a show writes: "[Gallery] ..." at INFO on the GallerySession
// logger, and the same text in the network log for the lines a user sees.
class SessionLog {
  public:
    using NetworkLine = std::function<void(const QString&)>;

    explicit SessionLog(NetworkLine networkLine) : networkLine_(std::move(networkLine)) {}

    void logGallery(const QString& text) const;
    void logGalleryNetworkLine(const QString& text) const;
    // "START " and the text, remembering the id.
    void logSessionStart(const QString& sessionId, const QString& text);
    // "STOP " and the text, once, and only for an id whose START was written.
    void logSessionStop(const QString& sessionId, const QString& text);
    // "SUMMARY " and the parts when anything was counted; then the counters
    // start again from zero.
    void logSessionSummary();

    SessionCounters& counters() { return counters_; }
    bool wasStarted(const QString& sessionId) const { return started_.contains(sessionId); }

  private:
    NetworkLine networkLine_;
    QSet<QString> started_;
    SessionCounters counters_;
};

// `"alias"` for a START or STOP line, the alias made safe for a log line.
QString quotedAliasForLog(const QString& alias);

}  // namespace vf
