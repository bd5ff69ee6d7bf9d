#include "app/ui/selection/photo_info.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include "app/gallery/renditions/gallery_renditions.h"
#include "app/session/session_log.h"

namespace vf {

QString photoInfoText(std::optional<int> width, std::optional<int> height,
                      std::optional<qint64> bytes) {
    QString dimensions;
    if (width && height) {
        dimensions = QString::number(*width) + QChar(0x00D7) + QString::number(*height);
    }
    const QString size = bytes ? formatByteSize(*bytes) : QString();
    if (!dimensions.isEmpty() && !size.isEmpty()) {
        return dimensions + QStringLiteral(" (") + size + QLatin1Char(')');
    }
    return dimensions.isEmpty() ? size : dimensions;
}

QCoro::Task<QString> photoInfoText(GalleryRenditions& renditions, GalleryItem item) {
    try {
        std::optional<int> width;
        std::optional<int> height;
        std::optional<qint64> bytes;
        if (item.kind == GalleryItemKind::mobileLibraryAsset) {
            const std::optional<PhotoLibraryAsset> asset =
                co_await renditions.resolveLibraryAsset(item);
            if (asset) {
                width = asset->width;
                height = asset->height;
            }
        }
        const std::optional<QString> file = co_await renditions.resolveGalleryItemFile(item);
        if (file) {
            const QFileInfo info(*file);
            if (info.exists()) {
                bytes = info.size();
            }
            if (!width || !height) {
                // The header only: the reader describes the picture without
                // decoding it, and is released on leaving the block.
                QImageReader reader(*file);
                reader.setAutoTransform(false);
                const QSize size = reader.size();
                if (size.isValid()) {
                    width = size.width();
                    height = size.height();
                }
            }
        }
        if (!bytes) {
            bytes = item.size;
        }
        co_return photoInfoText(width, height, bytes);
    } catch (...) {
        co_return QString();
    }
}

QString mediumDatePattern(const QLocale& locale) {
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    pattern.remove(weekday);
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return pattern.trimmed();
}

std::optional<QString> photoInfoDateText(const GalleryItem& item, const QLocale& locale) {
    const std::optional<DateTime>& when = item.takenAt ? item.takenAt : item.modifiedAt;
    if (!when) {
        return std::nullopt;
    }
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(when->microsSinceEpoch / 1000).toLocalTime();
    return locale.toString(local.date(), mediumDatePattern(locale)) + QStringLiteral(" \u2022 ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

}  // namespace vf
