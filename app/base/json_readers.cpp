/*
 * Reads typed values out of parsed JSON in two manners, and turns JSON text into values and back.
 * Both reader groups look keys up through jsonValueOf, which gives null for a missing key, so
 * missing and null mean the same. The jsonread functions convert where they can, text to numbers
 * for instance, and RecordReadError names the record and key that failed. The wire functions
 * demand the right JSON type and throw WireTypeError otherwise.
 */
#include "app/base/json_readers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/base/json_depth.h"

namespace vf {

namespace {

// The present value under key, or nullptr.
const Json* presentValue(const Json& object, const char* key) {
    // When object is not a JSON object, its keys simply count as absent; jsonread::object is the
    // check that reports this.
    const Json& value = jsonValueOf(object, key);
    return value.is_null() ? nullptr : &value;
}

// The converted value under key; none when absent. A present value that
// does not convert fails the record.
template <class Convert>
auto readPresent(const Json& object, const char* key, const QString& record, Convert convert)
    -> decltype(convert(object)) {
    const Json* v = presentValue(object, key);
    if (!v) {
        return std::nullopt;
    }
    auto value = convert(*v);
    // A value that is present but unusable throws even for the optional readers, so none from them
    // means absent or null.
    if (!value) {
        throw RecordReadError(record, QString::fromLatin1(key));
    }
    return value;
}

// The value of a required key; none fails the record.
template <class T>
T required(std::optional<T> value, const char* key, const QString& record) {
    if (!value) {
        throw RecordReadError(record, QString::fromLatin1(key));
    }
    return *std::move(value);
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The range is tested before the
// cast, because casting a double that does not fit is undefined.
std::optional<qint64> roundedInt(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double rounded = std::round(value);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<qint64>(rounded);
}

// Whole numbers are taken as they are, fractions are rounded, and text is read as a double first,
// so " 2.5 " gives 3 and "1e3" gives 1000. Booleans, lists and objects give none.
std::optional<qint64> intOf(const Json& value) {
    if (value.is_number_integer()) {
        // is_number_integer is true for unsigned values too. They are handled apart, since one
        // above the signed maximum would turn negative in the cast.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
                return std::nullopt;
            }
            return static_cast<qint64>(u);
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        return roundedInt(value.get<double>());
    }
    if (value.is_string()) {
        bool ok = false;
        const double parsed = jsonText(value).trimmed().toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
        return roundedInt(parsed);
    }
    return std::nullopt;
}

}  // namespace

namespace {

template <class J>
const J& valueIn(const J& object, const char* key) {
    // Static, because the function returns a reference to it that must stay valid after the call.
    // A found value is returned as a reference into object, so object must outlive its use.
    static const J null;
    if (!object.is_object()) {
        return null;
    }
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

// Cuts toward zero and saturates instead of failing: 2.9 gives 2, -2.9 gives -2, and 1e30 gives
// the largest qint64. The caller must have checked that the value is a number.
template <class J>
qint64 truncatedInt64(const J& number) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    // Must come before the integer test, which also accepts unsigned values and would skip the
    // saturation.
    if (number.is_number_unsigned()) {
        const auto u = number.template get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<qint64>(u);
    }
    if (number.is_number_integer()) {
        return number.template get<std::int64_t>();
    }
    const double d = std::trunc(number.template get<double>());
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
    return static_cast<qint64>(d);
}

template <class J>
QString textIn(const J& string) {
    // get_ref throws when the value is not a string, so callers check the type first.
    return QString::fromStdString(string.template get_ref<const std::string&>());
}

}  // namespace

const Json& jsonValueOf(const Json& object, const char* key) {
    return valueIn(object, key);
}

const nlohmann::json& jsonValueOf(const nlohmann::json& object, const char* key) {
    return valueIn(object, key);
}

bool jsonIsAbsent(const Json& object, const char* key) {
    return jsonValueOf(object, key).is_null();
}

bool jsonIsIntegral(const Json& value) {
    if (value.is_number_integer()) {
        return true;
    }
    if (!value.is_number_float()) {
        return false;
    }
    const double d = value.get<double>();
    // Infinity equals its own truncation, so it has to be excluded separately. 3.0 counts as
    // integral, 3.5 does not.
    return std::isfinite(d) && d == std::trunc(d);
}

qint64 jsonTruncatedInt64(const Json& number) {
    return truncatedInt64(number);
}

qint64 jsonTruncatedInt64(const nlohmann::json& number) {
    return truncatedInt64(number);
}

// Saturates a second time at the int range: 3000000000 gives 2147483647.
int jsonTruncatedInt(const Json& number) {
    const qint64 v = jsonTruncatedInt64(number);
    if (v > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (v < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(v);
}

QString jsonText(const Json& string) {
    return textIn(string);
}

QString jsonText(const nlohmann::json& string) {
    return textIn(string);
}

std::optional<QString> jsonTextForm(const Json& value) {
    if (value.is_string()) {
        return jsonText(value);
    }
    if (value.is_structured()) {
        return std::nullopt;
    }
    // Strings returned above, so no quotes appear here: 5 gives "5", true gives "true" and null
    // gives "null".
    return QString::fromStdString(value.dump());
}

Json jsonOf(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

std::optional<Json> parseJson(const QByteArray& utf8) {
    // Runs first so that a text beyond the limits costs one scan and never reaches the parser. It
    // gives the same none as malformed text.
    if (!jsonTextWithin(utf8.constBegin(), utf8.constEnd(), JsonTextLimits{})) {
        return std::nullopt;
    }
    // Parsed into sorted maps (n log n): the ordered objects insert every
    // key by a linear search. The result is then copied into the ordered
    // value in one linear pass, the keys in sorted order.
    const nlohmann::json value =
        nlohmann::json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    // The last argument of parse turns exceptions off, so malformed text arrives here as a
    // discarded value.
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return Json(value);
}

std::optional<Json> parseJson(const QString& text) {
    return parseJson(text.toUtf8());
}

QByteArray jsonBytes(const Json& value) {
    // dump without arguments writes compact text and throws when a string in the value is not
    // valid UTF-8.
    return QByteArray::fromStdString(value.dump());
}

namespace jsonread {

const Json& object(const Json& value, const QString& record) {
    if (!value.is_object()) {
        // No single key is at fault here, so "<object>" takes the key's place in the error.
        throw RecordReadError(record, QStringLiteral("<object>"));
    }
    return value;
}

std::optional<QString> optionalText(const Json& object, const char* key, const QString& record) {
    // Numbers and booleans are accepted as their text, 5 as "5"; a list or an object fails the
    // record.
    return readPresent(object, key, record, jsonTextForm);
}

QString requiredText(const Json& object, const char* key, const QString& record) {
    return required(optionalText(object, key, record), key, record);
}

std::optional<qint64> optionalInt(const Json& object, const char* key, const QString& record) {
    return readPresent(object, key, record, intOf);
}

qint64 requiredInt(const Json& object, const char* key, const QString& record) {
    // optionalInt has already thrown for an unusable value, so this step adds the error for an
    // absent one.
    return required(optionalInt(object, key, record), key, record);
}

int requiredPort(const Json& object, const char* key, const QString& record) {
    // The bounds lie one step outside 0 to 65535, so a bad port stays recognisably bad while the
    // result fits an int: 70000 gives 65536, -5 gives -1, and 8080 is unchanged.
    return static_cast<int>(std::clamp<qint64>(requiredInt(object, key, record), -1, 65536));
}

bool boolOr(const Json& object, const char* key, bool fallback) {
    const Json* v = presentValue(object, key);
    if (!v) {
        return fallback;
    }
    if (v->is_number()) {
        return v->get<double>() != 0.0;
    }
    // The fallback serves absent values alone. Any present value other than a number, true or the
    // exact text "true" gives false, including "TRUE", "1" and a list.
    return jsonTextForm(*v) == QStringLiteral("true");
}

std::optional<DeviceType> optionalDeviceType(const Json& object, const char* key) {
    const Json* v = presentValue(object, key);
    if (!v) {
        return std::nullopt;
    }
    if (!v->is_string()) {
        // A value of the wrong type is treated like an unknown name and does not fail the record,
        // so requiredDeviceType throws just for an absent or null key.
        return DeviceType::Unknown;
    }
    return deviceTypeFromName(jsonText(*v));
}

DeviceType requiredDeviceType(const Json& object, const char* key, const QString& record) {
    return required(optionalDeviceType(object, key), key, record);
}

}  // namespace jsonread

namespace wire {

namespace {

// The value under key, null when absent; a present value that fails
// `isType` fails the body.
const Json& typedValue(const Json& object, const char* key, bool (Json::*isType)() const) {
    const Json& v = jsonValueOf(object, key);
    // Null is let through before the type test, which leaves the choice of a fallback to the
    // callers.
    if (!v.is_null() && !(v.*isType)()) {
        throw WireTypeError(QLatin1String(key));
    }
    return v;
}

}  // namespace

qint64 numberOr(const Json& object, const char* key, qint64 fallback) {
    const Json& v = typedValue(object, key, &Json::is_number);
    // A fraction is cut, 2.9 to 2, whereas jsonread would round it to 3; the text "5" throws here.
    return v.is_null() ? fallback : jsonTruncatedInt64(v);
}

int intOr(const Json& object, const char* key, int fallback) {
    const Json& v = typedValue(object, key, &Json::is_number);
    // A number beyond the int range saturates and does not throw.
    return v.is_null() ? fallback : jsonTruncatedInt(v);
}

bool boolOr(const Json& object, const char* key, bool fallback) {
    return optionalBool(object, key).value_or(fallback);
}

std::optional<bool> optionalBool(const Json& object, const char* key) {
    // Numbers and text are refused: 1 or "true" throws, though jsonread::boolOr accepts both.
    const Json& v = typedValue(object, key, &Json::is_boolean);
    return v.is_null() ? std::nullopt : std::optional<bool>(v.get<bool>());
}

}  // namespace wire

}  // namespace vf
