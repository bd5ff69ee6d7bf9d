#include "app/net/http/http_types.h"

namespace vf {

void HttpHeaders::add(const QByteArray& name, const QByteArray& value) {
    fields_.append(Field{name.toLower(), value});
}

void HttpHeaders::set(const QByteArray& name, const QByteArray& value) {
    const QByteArray lower = name.toLower();
    fields_.removeIf([&](const Field& f) { return f.name == lower; });
    fields_.append(Field{lower, value});
}

std::optional<QByteArray> HttpHeaders::value(const QByteArray& name) const {
    const QByteArray lower = name.toLower();
    for (const Field& f : fields_) {
        if (f.name == lower) {
            return f.value;
        }
    }
    return std::nullopt;
}

}  // namespace vf
