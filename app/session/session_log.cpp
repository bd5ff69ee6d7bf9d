#include "app/session/session_log.h"

#include <QRegularExpression>
#include <QStringList>

#include "app/base/log_text.h"
#include "app/base/logging.h"

namespace vf {

namespace {

const QString kGalleryPrefix = QStringLiteral("[Gallery] ");
constexpr qsizetype kMaxPhotoNameLength = 60;
constexpr qsizetype kCutPhotoNameLength = 57;

QString ratioPart(const char* name, qint64 done, qint64 total, const QString& tail) {
    return QLatin1String(name) + QLatin1Char('=') + QString::number(done) + QLatin1Char('/') +
           QString::number(total) + tail;
}

}  // namespace

QString formatByteSize(qint64 bytes) {
    constexpr qint64 kKb = 1024;
    constexpr qint64 kMb = kKb * 1024;
    constexpr qint64 kGb = kMb * 1024;
    if (bytes < kKb) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes < kMb) {
        return QString::number(static_cast<double>(bytes) / kKb, 'f', 0) + QStringLiteral(" KB");
    }
    if (bytes < kGb) {
        return QString::number(static_cast<double>(bytes) / kMb, 'f', 1) + QStringLiteral(" MB");
    }
    return QString::number(static_cast<double>(bytes) / kGb, 'f', 1) + QStringLiteral(" GB");
}

QString galleryItemLogName(const GalleryItem& item) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QString name = item.displayName;
    name.replace(lineBreaks, QStringLiteral(" "));
    if (name.size() > kMaxPhotoNameLength) {
        name = name.left(kCutPhotoNameLength) + QStringLiteral("...");
    }
    return sanitizeLogText(QStringView(name));
}

QStringList sessionSummaryParts(const SessionCounters& c) {
    QStringList parts;
    if (c.photosSent > 0) {
        parts << QStringLiteral("sent=") + QString::number(c.photosSent) + QLatin1Char('/') +
                     formatByteSize(c.bytesSent);
    }
    if (c.photosReceived > 0) {
        parts << QStringLiteral("received=") + QString::number(c.photosReceived) +
                     QLatin1Char('/') + formatByteSize(c.bytesReceived);
    }
    const qint64 sourceLookups = c.sourceMemoryHits + c.sourceMemoryMisses;
    if (sourceLookups > 0) {
        parts << ratioPart("source-cache", c.sourceMemoryHits, sourceLookups,
                           QStringLiteral(" memory hits"));
        const qint64 diskLookups = c.sourceDiskHits + c.sourceDiskMisses;
        if (diskLookups > 0) {
            parts << ratioPart("disk-cache", c.sourceDiskHits, diskLookups,
                               QStringLiteral(" hits"));
        }
    }
    const qint64 displayLookups = c.displayMemoryHits + c.displayMemoryMisses;
    if (displayLookups > 0) {
        parts << ratioPart("receiver-cache", c.displayMemoryHits, displayLookups,
                           QStringLiteral(" memory hits"));
    }
    return parts;
}

void SessionLog::logGallery(const QString& text) const {
    loggers::gallerySession().info(kGalleryPrefix + text);
}

void SessionLog::logGalleryNetworkLine(const QString& text) const {
    if (networkLine_) {
        networkLine_(kGalleryPrefix + text);
    }
}

void SessionLog::logSessionStart(const QString& sessionId, const QString& text) {
    started_.insert(sessionId);
    logGalleryNetworkLine(QStringLiteral("START ") + text);
}

void SessionLog::logSessionStop(const QString& sessionId, const QString& text) {
    if (started_.remove(sessionId)) {
        logGalleryNetworkLine(QStringLiteral("STOP ") + text);
    }
}

void SessionLog::logSessionSummary() {
    const QStringList parts = sessionSummaryParts(counters_);
    if (!parts.isEmpty()) {
        logGalleryNetworkLine(QStringLiteral("SUMMARY ") + parts.join(QStringLiteral(", ")));
    }
    counters_ = {};
}

QString quotedAliasForLog(const QString& alias) {
    return QLatin1Char('"') + sanitizeLogText(alias) + QLatin1Char('"');
}

}  // namespace vf
