#include "app/desktop/platform_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace vf {

namespace {

inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
inline const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
inline const QString kColorScheme = QStringLiteral("color-scheme");

constexpr uint kDark = 1;

}  // namespace

void PlatformColorScheme::setDark(bool dark) {
    if (dark_ != dark) {
        dark_ = dark;
        emit changed();
    }
}

bool colorSchemeValueIsDark(const QVariant& value) {
    QVariant inner = value;
    // Read answers a variant holding the setting's variant.
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        inner = inner.value<QDBusVariant>().variant();
    }
    // A number only: the setting is an unsigned integer.
    switch (inner.typeId()) {
        case QMetaType::UInt:
        case QMetaType::Int:
        case QMetaType::UShort:
        case QMetaType::Short:
        case QMetaType::UChar:
        case QMetaType::ULongLong:
        case QMetaType::LongLong:
            return inner.toULongLong() == kDark;
        default:
            return false;
    }
}

PortalColorScheme::PortalColorScheme(QObject* parent) : PlatformColorScheme(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       kSettingsInterface, QStringLiteral("Read"));
    read << kAppearance << kColorScheme;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (!reply.isError()) {
                    setDark(colorSchemeValueIsDark(QVariant::fromValue(reply.value())));
                }
                call->deleteLater();
            });
}

void PortalColorScheme::onSettingChanged(const QString& group, const QString& key,
                                         const QDBusVariant& value) {
    if (group == kAppearance && key == kColorScheme) {
        setDark(colorSchemeValueIsDark(QVariant::fromValue(value)));
    }
}

}  // namespace vf
