/*
 * Reads record fields leniently from JSON and converts between JSON values and text. Each field
 * reader first looks up its key, where missing and null become one case, then converts the value.
 * The required readers wrap the optional ones and turn an absent value into a RecordReadError.
 * Parsing runs the depth check before the recursive work of handling nested values can begin.
 */
#include "app/core/base/json_read.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/base/json_depth.h"

namespace vf {

namespace {

// The pointer refers into the object, so it is valid only while that object lives unchanged.
const Json* valueOf(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

std::optional<qint64> roundedInt(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The lower bound is inclusive
    // because -2^63 itself fits.
    const double rounded = std::round(value);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<qint64>(rounded);
}

std::optional<qint64> intOf(const Json& value) {
    if (value.is_number_integer()) {
        // The library counts unsigned values as integers too. Those above the signed maximum are
        // refused here, since the cast would turn them negative.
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
        // Numeric strings go through double, so " 2.6 " gives 3, but beyond 2^53 digits can be
        // lost: "9007199254740993" reads as 9007199254740992, while the same JSON number stays
        // exact. Text such as "inf" parses and is then refused by roundedInt.
        const double parsed =
            QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
        return roundedInt(parsed);
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> jsonTextForm(const Json& value) {
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    if (value.is_structured()) {
        return std::nullopt;
    }
    // Numbers and booleans take their JSON spelling, such as 7 or true. A null would become
    // "null", which the field readers avoid by filtering it out in valueOf.
    return QString::fromStdString(value.dump());
}

Json jsonOf(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

std::optional<Json> parseJson(const QByteArray& utf8) {
    if (!jsonNestingWithin(utf8.constBegin(), utf8.constEnd())) {
        return std::nullopt;
    }
    // The last argument turns parse exceptions off, so bad text comes back as a discarded value.
    Json value = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Json> parseJson(const QString& text) {
    return parseJson(text.toUtf8());
}

QByteArray jsonBytes(const Json& value) {
    // dump() throws when a string in the value is not valid UTF-8.
    return QByteArray::fromStdString(value.dump());
}

namespace jsonread {

const Json& object(const Json& value, const QString& record) {
    if (!value.is_object()) {
        throw RecordReadError(record, QStringLiteral("<object>"));
    }
    return value;
}

std::optional<QString> optionalText(const Json& object, const char* key, const QString& record) {
    const Json* v = valueOf(object, key);
    if (!v) {
        return std::nullopt;
    }
    std::optional<QString> text = jsonTextForm(*v);
    if (!text) {
        throw RecordReadError(record, QString::fromLatin1(key));
    }
    return text;
}

QString requiredText(const Json& object, const char* key, const QString& record) {
    auto text = optionalText(object, key, record);
    if (!text) {
        throw RecordReadError(record, QString::fromLatin1(key));
    }
    return *text;
}

std::optional<qint64> optionalInt(const Json& object, const char* key, const QString& record) {
    const Json* v = valueOf(object, key);
    if (!v) {
        return std::nullopt;
    }
    auto number = intOf(*v);
    if (!number) {
        throw RecordReadError(record, QString::fromLatin1(key));
    }
    return number;
}

qint64 requiredInt(const Json& object, const char* key, const QString& record) {
    auto number = optionalInt(object, key, record);
    if (!number) {
        throw RecordReadError(record, QString::fromLatin1(key));
    }
    return *number;
}

int requiredPort(const Json& object, const char* key, const QString& record) {
    // Saturating comes before the narrowing: 4294967297 becomes 65536, still out of range, where a
    // bare cast would give 1.
    return static_cast<int>(std::clamp<qint64>(requiredInt(object, key, record), -1, 65536));
}

bool boolOr(const Json& object, const char* key, bool fallback) {
    const Json* v = valueOf(object, key);
    if (!v) {
        return fallback;
    }
    if (v->is_number()) {
        return v->get<double>() != 0.0;
    }
    // The fallback is for missing or null values alone. An array has no text form, so it compares
    // unequal and reads as false even when the fallback is true.
    return jsonTextForm(*v) == QStringLiteral("true");
}

std::optional<DeviceType> optionalDeviceType(const Json& object, const char* key) {
    const Json* v = valueOf(object, key);
    if (!v) {
        return std::nullopt;
    }
    // A present value of the wrong kind, such as 5, is Unknown rather than none, so
    // requiredDeviceType throws only for a missing or null key.
    if (!v->is_string()) {
        return DeviceType::Unknown;
    }
    return deviceTypeFromName(QString::fromStdString(v->get<std::string>()));
}

DeviceType requiredDeviceType(const Json& object, const char* key, const QString& record) {
    auto type = optionalDeviceType(object, key);
    if (!type) {
        throw RecordReadError(record, QString::fromLatin1(key));
    }
    return *type;
}

}  // namespace jsonread

}  // namespace vf
