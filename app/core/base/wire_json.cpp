/*
 * Looks up, classifies and narrows values of session JSON. Lookups treat a missing key, an
 * explicit null and a non-object alike, and numbers outside a target range clamp instead of
 * wrapping. The narrowing and text functions leave the check of the JSON type to their caller.
 */
#include "app/core/base/wire_json.h"

#include <cmath>
#include <limits>

namespace vf::wire {

namespace {
// Lives as long as the program, so `valueOf` can return a reference to it.
const Json kNull;
}

bool isAbsent(const Json& object, const char* key) {
    return valueOf(object, key).is_null();
}

const Json& valueOf(const Json& object, const char* key) {
    if (!object.is_object()) {
        return kNull;
    }
    const auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

bool isIntegral(const Json& value) {
    if (value.is_number_integer()) {
        return true;
    }
    if (!value.is_number_float()) {
        return false;
    }
    const double d = value.get<double>();
    // Infinity equals its own truncation, so it has to be ruled out separately.
    return std::isfinite(d) && d == std::trunc(d);
}

qint64 truncateToInt64(const Json& number) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    if (number.is_number_unsigned()) {
        const auto u = number.get<std::uint64_t>();
        // Compared as unsigned: 2^63 would not fit a qint64, so it becomes `kMax`.
        return u > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<qint64>(u);
    }
    if (number.is_number_integer()) {
        return number.get<std::int64_t>();
    }
    const double d = std::trunc(number.get<double>());
    if (std::isnan(d)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or above it saturates.
    if (d >= 9223372036854775808.0) {
        return kMax;
    }
    if (d <= -9223372036854775808.0) {
        return kMin;
    }
    // NaN and both out-of-range sides are gone by now, which keeps this cast defined.
    return static_cast<qint64>(d);
}

int truncateToInt(const Json& number) {
    // Clamps twice: 1e30 becomes the qint64 maximum first, then the int maximum.
    const qint64 v = truncateToInt64(number);
    if (v > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (v < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(v);
}

QString toQString(const Json& string) {
    return QString::fromStdString(string.get_ref<const std::string&>());
}

std::string toStd(const QString& text) {
    return text.toStdString();
}

}  // namespace vf::wire
