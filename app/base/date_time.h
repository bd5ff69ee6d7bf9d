#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace vf {

// A point in time with microsecond precision and a flag saying whether it is
// meant as UTC or as the local time of this machine. QDateTime keeps only
// milliseconds, which is not enough for the library file's keys and the log.
struct DateTime {
    qint64 microsSinceEpoch = 0;
    bool isUtc = false;

    friend bool operator==(const DateTime&, const DateTime&) = default;

    static DateTime nowLocal();
    static DateTime nowUtc();
    static DateTime fromMicros(qint64 micros, bool utc) { return DateTime{micros, utc}; }

    DateTime toUtc() const { return DateTime{microsSinceEpoch, true}; }
    DateTime toLocal() const { return DateTime{microsSinceEpoch, false}; }

    // "yyyy-MM-dd HH:mm:ss.mmm", then three more digits when the microseconds
    // are not zero, then "Z" for UTC. Local values use this machine's zone.
    QString toDisplayString() const;

    // Broken-down fields in the value's own zone (UTC or local).
    struct Fields {
        int year, month, day, hour, minute, second, millisecond, microsecond;
    };
    Fields fields() const;

    // Whole milliseconds since the epoch, rounded toward minus infinity.
    qint64 millisSinceEpochFloor() const;

    // The stored text form: "yyyy-MM-ddTHH:mm:ss.mmm", three more digits
    // when the microseconds are not zero, "Z" for UTC only. Years -9999 to
    // 9999 have four digits (with "-" before negative ones), others a sign
    // and six digits. Local values use this machine's zone.
    QString toIso8601() const;

    // Reads every form toIso8601 writes, and the usual variants: "T", "t"
    // or a space between date and time, time optional, minutes and seconds
    // optional, any number of fraction digits (beyond six are cut), "Z" or a
    // numeric offset (+HH, +HHMM, +HH:MM), which give a UTC value; without a
    // zone the text is a local time of this machine. None when the text is
    // no valid date-time or lies outside the microsecond range.
    static std::optional<DateTime> parseIso8601(QStringView text);
};

}  // namespace vf
