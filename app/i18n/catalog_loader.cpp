/*
 * Reads the compiled-in catalog files and checks that each names the language it was asked for.
 * Parse errors are thrown again with the resource path in front, because the parser sees only
 * bytes.
 */
#include "app/i18n/catalog_loader.h"

#include <QFile>

namespace vf {

QString catalogResourcePath(AppLocale locale) {
    return QStringLiteral(":/i18n/") + appLocaleTag(locale) + QStringLiteral(".json");
}

std::shared_ptr<const CatalogData> readCatalogResource(AppLocale locale) {
    const QString path = catalogResourcePath(locale);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw CatalogFormatError(QStringLiteral("cannot read ") + path);
    }
    std::shared_ptr<const CatalogData> data;
    try {
        data = parseCatalogData(file.readAll());
    } catch (const CatalogFormatError& e) {
        throw CatalogFormatError(path + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    if (data->localeTag != appLocaleTag(locale)) {
        throw CatalogFormatError(path + QStringLiteral(": names the locale ") + data->localeTag);
    }
    return data;
}

std::shared_ptr<const CatalogData> englishCatalogData() {
    // The static is initialized once, even with several threads calling. If the read throws, it
    // stays uninitialized and the next call tries again.
    static const std::shared_ptr<const CatalogData> data = readCatalogResource(AppLocale::en);
    return data;
}

QCoro::Task<std::shared_ptr<const CatalogData>> ResourceCatalogLoader::load(AppLocale locale) {
    // The catalogs are compiled in: reading one is quick and done at once.
    co_return readCatalogResource(locale);
}

}  // namespace vf
