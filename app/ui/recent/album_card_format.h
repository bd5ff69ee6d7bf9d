#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "app/base/date_time.h"

namespace vf {

// A chip's label: up to 32 code points as they are, a longer text as its
// first 29 code points and "..." (a surrogate pair is never split).
QString truncateTitle(const QString& text);

// The time of a card's subtitle in local time: the locale's short time of
// day when it falls on the local date of `now`, else the locale's short
// date, a space and that time.
QString formatCardTimestamp(const DateTime& time, const QDateTime& now,
                            const QLocale& locale = QLocale());

// The recent grid's columns for the available width and the zoom: each
// zoom step takes one column away, never below one.
int recentGridColumns(double availableWidth, int zoom);

}  // namespace vf
