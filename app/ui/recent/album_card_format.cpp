#include "app/ui/recent/album_card_format.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace vf {

namespace {

constexpr qsizetype kTitleMax = 32;
constexpr qsizetype kTitleKept = 29;
// The grid's horizontal padding on the desktop.
constexpr double kGridPadding = 10;

}  // namespace

QString truncateTitle(const QString& text) {
    const QList<uint> codePoints = text.toUcs4();
    if (codePoints.size() <= kTitleMax) {
        return text;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()),
                             kTitleKept) +
           QStringLiteral("...");
}

QString formatCardTimestamp(const DateTime& time, const QDateTime& now, const QLocale& locale) {
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(time.millisSinceEpochFloor()).toLocalTime();
    const QString clock = locale.toString(local.time(), QLocale::ShortFormat);
    if (local.date() == now.toLocalTime().date()) {
        return clock;
    }
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') + clock;
}

int recentGridColumns(double availableWidth, int zoom) {
    const double width = std::max(0.0, availableWidth - 2 * kGridPadding);
    const int fitting = int(std::floor((width + 141) / 280));
    return std::max(1, std::max(2, fitting) - zoom);
}

}  // namespace vf
