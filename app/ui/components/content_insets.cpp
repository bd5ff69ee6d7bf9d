#include "app/ui/components/content_insets.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace vf {

ContentInsets ContentInsets::forWidth(double width, double leftInset, double rightInset) {
    if (!std::isfinite(width)) {
        return {kMaxContentWidth, leftInset, rightInset};
    }
    const double available = std::max(0.0, width - leftInset - rightInset);
    const double content = std::min(available, kMaxContentWidth);
    const double side = std::max(0.0, (available - content) / 2.0);
    return {content, leftInset + side, rightInset + side};
}

QMarginsF ContentInsets::padding(double extra, double top, double bottom,
                                 double minimumSide) const {
    return QMarginsF(std::max(left, minimumSide) + extra, top, std::max(right, minimumSide) + extra,
                     bottom);
}

ActionBarMetrics ActionBarMetrics::forLabel(double labelHeight, double keyboardInset,
                                            double bottomViewPadding) {
    ActionBarMetrics metrics;
    metrics.buttonHeight = std::max(48.0, std::ceil(labelHeight) + 32.0);
    metrics.bottomPadding =
        keyboardInset > bottomViewPadding ? 8.0 : std::max(16.0, bottomViewPadding);
    return metrics;
}

ContentInsets Metrics::contentInsets(qreal width, qreal leftInset, qreal rightInset) const {
    return ContentInsets::forWidth(width, leftInset, rightInset);
}

ActionBarMetrics Metrics::actionBarMetrics(const QFont& font, qreal keyboardInset,
                                           qreal bottomViewPadding) const {
    const QFontMetricsF fm(font);
    // One line of the sample text "Ag", as laid out.
    const double height = fm.size(Qt::TextSingleLine, QStringLiteral("Ag")).height();
    return ActionBarMetrics::forLabel(height, keyboardInset, bottomViewPadding);
}

}  // namespace vf
