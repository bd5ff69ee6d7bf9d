/*
 * Makes platform locales from language tags, taken from the system or from a list set by the
 * owner.
 */
#include "app/i18n/device_locales.h"

namespace vf {

QList<QLocale> localesFromTags(const QStringList& tags) {
    QList<QLocale> locales;
    locales.reserve(tags.size());
    for (const QString& tag : tags) {
        locales << QLocale(tag);
    }
    return locales;
}

QList<QLocale> SystemDeviceLocales::preferredLocales() const {
    return localesFromTags(QLocale::system().uiLanguages());
}

void FixedDeviceLocales::setTags(const QStringList& tags) {
    tags_ = tags;
    // Sent even when the new tags equal the old ones.
    emit preferredLocalesChanged();
}

}  // namespace vf
