#include "app/gallery/renditions/gallery_log_text.h"

#include <QRegularExpression>

#include "app/core/base/log_text.h"

namespace vf {

QString formatByteSize(qint64 bytes) {
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = 1024 * 1024;
    constexpr qint64 kGiB = 1024 * 1024 * 1024;
    if (bytes < kKiB) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes < kMiB) {
        return QString::number(double(bytes) / kKiB, 'f', 0) + QStringLiteral(" KB");
    }
    if (bytes < kGiB) {
        return QString::number(double(bytes) / kMiB, 'f', 1) + QStringLiteral(" MB");
    }
    return QString::number(double(bytes) / kGiB, 'f', 1) + QStringLiteral(" GB");
}

QString galleryItemLogName(const GalleryItem& item) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QString name = item.displayName;
    name.replace(lineBreaks, QStringLiteral(" "));
    if (name.size() > 60) {
        name = name.left(57) + QStringLiteral("...");
    }
    return sanitizeLogText(name);
}

}  // namespace vf
