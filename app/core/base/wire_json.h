#pragma once

#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vf {

// The JSON value of the session protocol. Objects keep their keys in the
// order written, and integers and decimals stay apart (5 and 5.0 differ in
// type, not in value).
using Json = nlohmann::ordered_json;

// A body that could not be read. The text names the offending key or rule;
// it is for logs and for the callers that match the fixed format texts.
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

namespace wire {

// True for a JSON null and for a key that is not there.
bool isAbsent(const Json& object, const char* key);

// The value under key, or null when the object lacks it.
const Json& valueOf(const Json& object, const char* key);

// A number whose value equals its integer conversion: 5 and 5.0, not 5.5.
bool isIntegral(const Json& value);

// The number truncated toward zero, saturated to the range of the result.
qint64 truncateToInt64(const Json& number);
int truncateToInt(const Json& number);

// Text of a JSON string (UTF-8).
QString toQString(const Json& string);
std::string toStd(const QString& text);

}  // namespace wire
}  // namespace vf
