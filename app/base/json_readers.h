#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "app/base/device_info.h"

namespace vf {

// JSON values of the wire and of stored records. Ordered, so that records
// are written with their keys in field order; integers and decimals stay
// apart (5 and 5.0 differ in type, not in value). Text is never parsed into
// it directly (an ordered object finds a key by a linear search): parseJson
// reads into sorted maps and copies the result.
using Json = nlohmann::ordered_json;

// --- What a reader throws

// A record could not be read from a JSON object. The key names the
// offending field, for logging only.
class RecordReadError : public std::runtime_error {
  public:
    RecordReadError(const QString& record, const QString& key)
        : std::runtime_error(
              (record + QStringLiteral(": cannot read key '") + key + QStringLiteral("'"))
                  .toStdString()),
          key_(key) {}
    const QString& key() const { return key_; }

  private:
    QString key_;
};

// A session protocol body that could not be read. The text names the
// offending key or rule; it is for logs and for the callers that match the
// fixed format texts.
class WireReadError : public std::runtime_error {
  public:
    explicit WireReadError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The value broke one of the body's rules ("Invalid shuffle order", …).
class WireFormatError : public WireReadError {
  public:
    using WireReadError::WireReadError;
};

// A key held a value of the wrong JSON type.
class WireTypeError : public WireReadError {
  public:
    explicit WireTypeError(const QString& key)
        : WireReadError(QStringLiteral("Wrong type for key ") + key) {}
};

// --- The mechanics every reader below shares

// The value under key, or null when it is missing, null, or `object` is no
// object: a missing key and null are the same to every reader. Each takes
// the ordered values of the wire and the plain ones the library files are
// read into.
const Json& jsonValueOf(const Json& object, const char* key);
const nlohmann::json& jsonValueOf(const nlohmann::json& object, const char* key);
bool jsonIsAbsent(const Json& object, const char* key);

// A number whose value equals its integer conversion: 5 and 5.0, not 5.5.
bool jsonIsIntegral(const Json& value);

// The number truncated toward zero, saturated to the range of the result.
qint64 jsonTruncatedInt64(const Json& number);
qint64 jsonTruncatedInt64(const nlohmann::json& number);
int jsonTruncatedInt(const Json& number);

// Text of a JSON string (UTF-8).
QString jsonText(const Json& string);
QString jsonText(const nlohmann::json& string);

// The text form a text field takes of a scalar; none for an array or an
// object.
std::optional<QString> jsonTextForm(const Json& value);

// A JSON value written into a record: null for an absent optional.
Json jsonOf(const std::optional<QString>& text);

// Parses UTF-8 JSON text, as every peer body and reply and every small
// stored record is read; none when it is not JSON or exceeds the limits of
// JsonTextLimits (depth, keys, string size; checked before parsing). The
// objects of the result hold their keys in sorted order.
std::optional<Json> parseJson(const QByteArray& utf8);
std::optional<Json> parseJson(const QString& text);

// Compact UTF-8 JSON text.
QByteArray jsonBytes(const Json& value);

// --- Lenient readers of travelling and stored records
//
// As every peer record and stored record uses them: texts take any scalar's
// text form; integers take numbers and numeric strings, rounded; a device
// type that names no member reads as unknown. An array or an object is no
// text and no number: it fails the record with RecordReadError.
namespace jsonread {

// The object itself; anything that is not an object fails with `record`.
const Json& object(const Json& value, const QString& record);

std::optional<QString> optionalText(const Json& object, const char* key, const QString& record);
QString requiredText(const Json& object, const char* key, const QString& record);

// Present but unreadable values fail the record, like missing required ones.
std::optional<qint64> optionalInt(const Json& object, const char* key, const QString& record);
qint64 requiredInt(const Json& object, const char* key, const QString& record);
// A required integer saturated into -1..65536, so that any out-of-range
// port stays out of range in an int.
int requiredPort(const Json& object, const char* key, const QString& record);

// Numbers are true when not 0; any other value only when its text is "true".
bool boolOr(const Json& object, const char* key, bool fallback);

std::optional<DeviceType> optionalDeviceType(const Json& object, const char* key);
DeviceType requiredDeviceType(const Json& object, const char* key, const QString& record);

}  // namespace jsonread

// --- Typed readers of the session protocol
//
// The session bodies check JSON types: a present value of the wrong type
// fails the body with WireTypeError naming the key; an absent one takes the
// fallback. Numbers are truncated toward zero and saturated.
namespace wire {

qint64 numberOr(const Json& object, const char* key, qint64 fallback);
int intOr(const Json& object, const char* key, int fallback);
bool boolOr(const Json& object, const char* key, bool fallback);
std::optional<bool> optionalBool(const Json& object, const char* key);

}  // namespace wire

}  // namespace vf
