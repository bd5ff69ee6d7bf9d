/*
 * Turns a count of microseconds since the epoch into calendar fields and text, and ISO 8601 text
 * back into such a count. The count alone fixes the instant; the flag beside it only selects UTC
 * or this machine's zone for the fields and the final "Z". Formatting goes through fields(), which
 * leaves the calendar work to the C library, while parsing walks the text with a Reader and
 * computes the days itself. Text that is malformed, out of range or too far from the epoch gives
 * no value instead of an exception.
 */
#include "app/base/date_time.h"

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
qint64 floorDiv(qint64 a, qint64 b) {
    // C++ division rounds toward zero, so one is taken off when there is a remainder and the signs
    // differ: -1 by 1000 gives 0 - 1 = -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 y, int m, int d) {
    // The year is counted from March, which puts the leap day at its end, so January and February
    // belong to the year before. For 1970-01-01 this gives y = 1969, era 4, yoe 369, doy 306 and
    // doe 135080; 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool isLeapYear(qint64 y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(qint64 y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table unchecked, so callers must have it within 1 to 12 first.
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// This machine's offset from UTC in seconds at the given instant.
std::optional<qint64> localOffsetAt(qint64 secondsSinceEpoch) {
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) {
        return std::nullopt;
    }
    // Seconds east of UTC, with daylight saving included when it is in force at that instant.
    return static_cast<qint64>(tm.tm_gmtoff);
}

// A small cursor over the text being parsed.
class Reader {
  public:
    // Keeps only a view, so the text must outlive the reader.
    explicit Reader(QStringView text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    // A null character stands for the end, so atDigit() and take() of a real character simply fail
    // there.
    QChar peek() const { return atEnd() ? QChar() : text_[pos_]; }
    bool atDigit() const { return peek() >= QLatin1Char('0') && peek() <= QLatin1Char('9'); }
    bool take(QChar c) {
        if (peek() == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool takeAnyOf(QLatin1StringView chars, QChar* taken = nullptr) {
        if (!atEnd() && chars.contains(peek())) {
            if (taken != nullptr) {
                *taken = peek();
            }
            ++pos_;
            return true;
        }
        return false;
    }
    // Between minDigits and maxDigits decimal digits; their count in *count.
    std::optional<qint64> digits(int minDigits, int maxDigits, int* count = nullptr) {
        qint64 value = 0;
        int n = 0;
        while (n < maxDigits && atDigit()) {
            value = value * 10 + (peek().unicode() - u'0');
            ++pos_;
            ++n;
        }
        // On failure the cursor stays behind the digits already read; the parser gives up then, so
        // nothing is rewound.
        if (n < minDigits) {
            return std::nullopt;
        }
        if (count != nullptr) {
            *count = n;
        }
        return value;
    }
    // Any number of digits as a microsecond fraction; digits beyond six are cut.
    std::optional<qint64> fractionMicros() {
        qint64 micros = 0;
        int n = 0;
        while (atDigit()) {
            if (n < 6) {
                micros = micros * 10 + (peek().unicode() - u'0');
            }
            ++pos_;
            ++n;
        }
        if (n == 0) {
            return std::nullopt;
        }
        // Pads to six places: "5" becomes 500000, while "1234567" was already cut to 123456.
        for (int i = n; i < 6; ++i) {
            micros *= 10;
        }
        return micros;
    }

  private:
    QStringView text_;
    qsizetype pos_ = 0;
};

// The end both text forms share: three more digits when the microseconds
// are not zero, then "Z" for UTC.
QString microsAndZoneSuffix(const DateTime::Fields& f, bool utc) {
    QString text;
    if (f.microsecond != 0) {
        text += QString::asprintf("%03d", f.microsecond);
    }
    if (utc) {
        text += QLatin1Char('Z');
    }
    return text;
}

std::optional<qint64> secondsToMicros(qint64 seconds, qint64 micros) {
    qint64 result = 0;
    // Six-digit years can exceed what 64 bits hold in microseconds, about 292,000 years either
    // side of the epoch.
    if (__builtin_mul_overflow(seconds, qint64(1'000'000), &result) ||
        __builtin_add_overflow(result, micros, &result)) {
        return std::nullopt;
    }
    return result;
}

}  // namespace

// Both clocks read the same count; only the flag differs.
DateTime DateTime::nowLocal() {
    return DateTime{nowMicros(), false};
}
DateTime DateTime::nowUtc() {
    return DateTime{nowMicros(), true};
}

DateTime::Fields DateTime::fields() const {
    const qint64 seconds = floorDiv(microsSinceEpoch, 1'000'000);
    // Never negative, thanks to the floor: -1 microsecond is second -1 plus 999999, shown as 999
    // milliseconds and 999 microseconds.
    const qint64 subMicros = microsSinceEpoch - seconds * 1'000'000;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (isUtc) {
        gmtime_r(&t, &tm);
    } else {
        localtime_r(&t, &tm);
    }
    return Fields{tm.tm_year + 1900,
                  tm.tm_mon + 1,
                  tm.tm_mday,
                  tm.tm_hour,
                  tm.tm_min,
                  tm.tm_sec,
                  static_cast<int>(subMicros / 1000),
                  static_cast<int>(subMicros % 1000)};
}

qint64 DateTime::millisSinceEpochFloor() const {
    return floorDiv(microsSinceEpoch, 1000);
}

QString DateTime::toIso8601() const {
    const Fields f = fields();
    QString text;
    // Years beyond four digits get a sign and six digits, so 12345 is written "+012345" and -44 is
    // "-0044"; parseIso8601 reads both forms.
    if (f.year >= -9999 && f.year <= 9999) {
        text = f.year < 0 ? QString::asprintf("-%04d", -f.year) : QString::asprintf("%04d", f.year);
    } else {
        text = QString::asprintf("%c%06d", f.year < 0 ? '-' : '+', f.year < 0 ? -f.year : f.year);
    }
    text += QString::asprintf("-%02d-%02dT%02d:%02d:%02d.%03d", f.month, f.day, f.hour, f.minute,
                              f.second, f.millisecond);
    return text + microsAndZoneSuffix(f, isUtc);
}

std::optional<DateTime> DateTime::parseIso8601(QStringView text) {
    Reader r(text.trimmed());
    QChar sign;
    const bool hasSign = r.takeAnyOf(QLatin1StringView("+-"), &sign);
    const std::optional<qint64> yearDigits = r.digits(4, 6);
    // Up to six digits are taken greedily, so a compact date such as "20240131" fails here for
    // want of a dash.
    if (!yearDigits || !r.take(QLatin1Char('-'))) {
        return std::nullopt;
    }
    const qint64 year = hasSign && sign == QLatin1Char('-') ? -*yearDigits : *yearDigits;
    const std::optional<qint64> month = r.digits(2, 2);
    if (!month || *month < 1 || *month > 12 || !r.take(QLatin1Char('-'))) {
        return std::nullopt;
    }
    const std::optional<qint64> day = r.digits(2, 2);
    // The month was checked above, which daysInMonth relies on.
    if (!day || *day < 1 || *day > daysInMonth(year, int(*month))) {
        return std::nullopt;
    }
    qint64 hour = 0, minute = 0, second = 0, micros = 0;
    std::optional<qint64> offsetSeconds;  // set: the text names its zone
    // A date alone means midnight local time.
    if (!r.atEnd()) {
        if (!r.takeAnyOf(QLatin1StringView("Tt "))) {
            return std::nullopt;
        }
        const std::optional<qint64> h = r.digits(2, 2);
        if (!h || *h > 23) {
            return std::nullopt;
        }
        hour = *h;
        // Minutes and seconds may be left out from the right, and a fraction is accepted only
        // after seconds.
        if (r.take(QLatin1Char(':'))) {
            const std::optional<qint64> mi = r.digits(2, 2);
            if (!mi || *mi > 59) {
                return std::nullopt;
            }
            minute = *mi;
            if (r.take(QLatin1Char(':'))) {
                const std::optional<qint64> sec = r.digits(2, 2);
                if (!sec || *sec > 59) {
                    return std::nullopt;
                }
                second = *sec;
                if (r.takeAnyOf(QLatin1StringView(".,"))) {
                    const std::optional<qint64> fraction = r.fractionMicros();
                    if (!fraction) {
                        return std::nullopt;
                    }
                    micros = *fraction;
                }
            }
        }
        QChar offsetSign;
        if (r.takeAnyOf(QLatin1StringView("Zz"))) {
            offsetSeconds = 0;
        } else if (r.takeAnyOf(QLatin1StringView("+-"), &offsetSign)) {
            const std::optional<qint64> oh = r.digits(2, 2);
            if (!oh || *oh > 23) {
                return std::nullopt;
            }
            qint64 om = 0;
            const bool colon = r.take(QLatin1Char(':'));
            // Accepts "+02", "+0230" and "+02:30"; after a colon the minutes are required.
            if (colon || !r.atEnd()) {
                const std::optional<qint64> m = r.digits(2, 2);
                if (!m || *m > 59) {
                    return std::nullopt;
                }
                om = *m;
            }
            offsetSeconds = (*oh * 3600 + om * 60) * (offsetSign == QLatin1Char('-') ? -1 : 1);
        }
        if (!r.atEnd()) {
            return std::nullopt;
        }
    }
    const qint64 days = daysFromCivil(year, int(*month), int(*day));
    const qint64 wallSeconds = days * 86400 + hour * 3600 + minute * 60 + second;
    if (offsetSeconds) {
        // The offset is subtracted to reach UTC: 10:00 at -02:30 has offset -9000 and becomes
        // 12:30. The result is marked UTC and the offset itself is not kept.
        const std::optional<qint64> total = secondsToMicros(wallSeconds - *offsetSeconds, micros);
        if (!total) {
            return std::nullopt;
        }
        return DateTime{*total, true};
    }
    // A local wall time: subtract the offset in force at that instant, found
    // by two steps so that times near a change of offset land on its side.
    const std::optional<qint64> firstOffset = localOffsetAt(wallSeconds);
    if (!firstOffset) {
        return std::nullopt;
    }
    // The wall time was first looked up as if it were UTC, so this instant is only an estimate.
    qint64 seconds = wallSeconds - *firstOffset;
    const std::optional<qint64> secondOffset = localOffsetAt(seconds);
    if (!secondOffset) {
        return std::nullopt;
    }
    // Say the offset goes from +1 to +2 hours at 01:00 UTC. Wall time 01:30 first finds +2, giving
    // 23:30 UTC the day before; the offset there is +1, which gives the right 00:30 UTC.
    seconds = wallSeconds - *secondOffset;
    const std::optional<qint64> total = secondsToMicros(seconds, micros);
    if (!total) {
        return std::nullopt;
    }
    return DateTime{*total, false};
}

QString DateTime::toDisplayString() const {
    const Fields f = fields();
    QString text = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", f.year, f.month, f.day,
                                     f.hour, f.minute, f.second, f.millisecond);
    // Local times carry no zone mark, here as in toIso8601.
    return text + microsAndZoneSuffix(f, isUtc);
}

}  // namespace vf
