#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "app/core/base/device_info.h"

namespace vf {

// JSON values of the wire and of stored records. Ordered, so that records
// are written with their keys in field order.
using Json = nlohmann::ordered_json;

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

// Lenient readers of one key of a JSON object, as every travelling or
// stored record uses them: a missing key and null are the same; texts take
// any scalar's text form; integers take numbers and numeric strings,
// rounded; a device type that names no member reads as unknown. An array or
// an object is no text and no number: it fails the record.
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

// The text form a text field takes of a scalar; none for an array or an
// object.
std::optional<QString> jsonTextForm(const Json& value);

// A JSON value written into a record: null for an absent optional.
Json jsonOf(const std::optional<QString>& text);

// Parses UTF-8 JSON text; none when it is not JSON or nests deeper than
// kMaxJsonDepth (checked before parsing).
std::optional<Json> parseJson(const QByteArray& utf8);
std::optional<Json> parseJson(const QString& text);

// Compact UTF-8 JSON text.
QByteArray jsonBytes(const Json& value);

}  // namespace vf
