#pragma once

#include <QString>
#include <QtGlobal>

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
};

}  // namespace vf
