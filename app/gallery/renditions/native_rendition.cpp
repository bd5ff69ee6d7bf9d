#include "app/gallery/renditions/native_rendition.h"

#include <QVariantMap>
#include <exception>

#include "app/base/host_channel.h"
#include "app/base/host_channel_calls.h"
#include "app/base/logging.h"

namespace vf {

namespace {

const Logger& nativeLog() {
    static const Logger logger("NativeGalleryRendition");
    return logger;
}

}  // namespace

QCoro::Task<std::optional<QByteArray>> createNativeRendition(HostChannel* channel, int maxEdge,
                                                             QString path, int quality) {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("path"), path);
    arguments.insert(QStringLiteral("maxEdge"), maxEdge);
    arguments.insert(QStringLiteral("quality"), quality);
    QString error;
    try {
        auto call = invokeHostMethod(channel, QStringLiteral("createGalleryRendition"),
                                     QVariant(arguments));
        const QVariant value = co_await call;
        if (value.typeId() == QMetaType::QByteArray) {
            QByteArray bytes = value.toByteArray();
            if (!bytes.isEmpty()) {
                co_return bytes;
            }
        }
        co_return std::nullopt;
    } catch (const HostCallError& e) {
        if (e.kind() == HostCallError::Kind::closed) {
            // Quitting: no fallback is started that nothing would wait for.
            throw;
        }
        error = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    nativeLog().warning(
        QStringLiteral("Native gallery rendition failed; using the in-process fallback"), error);
    co_return std::nullopt;
}

}  // namespace vf
