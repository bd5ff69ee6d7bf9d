/*
 * Splits a microsecond count since the epoch into calendar fields and formats them. The count
 * means the same instant whichever way the UTC flag is set; the flag picks the zone used for the
 * breakdown and whether the text ends in "Z".
 */
#include "app/core/date_time.h"

#include <chrono>
#include <ctime>

namespace vf {

namespace {

qint64 nowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Floor division so that times before the epoch split into whole seconds
// and a non-negative remainder.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

DateTime DateTime::nowLocal() { return DateTime{nowMicros(), false}; }
DateTime DateTime::nowUtc() { return DateTime{nowMicros(), true}; }

DateTime::Fields DateTime::fields() const {
    // Rounding down keeps the remainder in 0 to 999,999: -1 microsecond gives second -1 and
    // remainder 999,999, not second 0 and remainder -1.
    const qint64 seconds = floorDiv(microsSinceEpoch, 1'000'000);
    const qint64 subMicros = microsSinceEpoch - seconds * 1'000'000;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (isUtc) {
        gmtime_r(&t, &tm);
    } else {
        localtime_r(&t, &tm);
    }
    // `tm_year` counts from 1900 and `tm_mon` from 0.
    return Fields{tm.tm_year + 1900,
                  tm.tm_mon + 1,
                  tm.tm_mday,
                  tm.tm_hour,
                  tm.tm_min,
                  tm.tm_sec,
                  static_cast<int>(subMicros / 1000),
                  static_cast<int>(subMicros % 1000)};
}

QString DateTime::toDisplayString() const {
    const Fields f = fields();
    QString text = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", f.year, f.month, f.day,
                                     f.hour, f.minute, f.second, f.millisecond);
    // The digits extend the fraction: a remainder of 1,500 reads ".001500", one of 1,000 just
    // ".001".
    if (f.microsecond != 0) {
        text += QString::asprintf("%03d", f.microsecond);
    }
    if (isUtc) {
        text += QLatin1Char('Z');
    }
    return text;
}

}  // namespace vf
