#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <limits>
#include <optional>

namespace vf {

// The answer to one host-channel call. Values follow the channel's value
// model, carried in QVariant: null (an invalid QVariant), bool, 32-bit int
// (QMetaType::Int), 64-bit int (QMetaType::LongLong), double, QString,
// bytes (QByteArray), lists (QVariantList) and maps (QVariantMap, text keys).
struct HostReply {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    QVariant value;         // success
    QString errorCode;      // error: lower-case words joined by hyphens
    QString errorMessage;   // error
    QVariant errorDetails;  // error: always null here

    static HostReply success(QVariant v) {
        return HostReply{Kind::success, std::move(v), {}, {}, {}};
    }
    static HostReply error(QString code, QString message) {
        return HostReply{Kind::error, {}, std::move(code), std::move(message), {}};
    }
    static HostReply notImplemented() { return HostReply{}; }
};

// An integer in the channel's value model: 32-bit when it fits, else 64-bit.
inline QVariant hostIntegerValue(qint64 value) {
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
        return QVariant(int(value));
    }
    return QVariant(qlonglong(value));
}

// True for both integer kinds of the value model (and no other kind).
inline bool isHostInteger(const QVariant& value) {
    return value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong;
}

// The value of a 32-bit integer, or of a 64-bit integer within the 32-bit
// range; nothing for any other value.
inline std::optional<int> hostInt32(const QVariant& value) {
    if (value.typeId() == QMetaType::Int) {
        return value.toInt();
    }
    if (value.typeId() == QMetaType::LongLong) {
        const qlonglong v = value.toLongLong();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
            return int(v);
        }
    }
    return std::nullopt;
}

// The host program's method channel as the application sees it. Every call
// is answered exactly once, on the GUI thread.
// A plain interface (no QObject), so the host program implements it
// without linking the application library.
class HostChannel {
  public:
    using ReplyCallback = std::function<void(const HostReply&)>;
    virtual ~HostChannel() = default;

    virtual void invokeMethod(const QString& method, const QVariant& arguments,
                              ReplyCallback reply) = 0;
};

}  // namespace vf
