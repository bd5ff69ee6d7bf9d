#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

#include "app/i18n/app_locale.h"
#include "app/i18n/catalog_data.h"

namespace vf {

// Loads the data of one language's catalog: its loading unit. The locale
// settings ask once per language; tests give a loader that answers when
// they say so.
class CatalogLoader {
  public:
    virtual ~CatalogLoader() = default;
    // Throws when the catalog cannot be read or parsed.
    virtual QCoro::Task<std::shared_ptr<const CatalogData>> load(AppLocale locale) = 0;
};

// Reads qrc:/i18n/<tag>.json, compiled into the application library.
class ResourceCatalogLoader final : public CatalogLoader {
  public:
    QCoro::Task<std::shared_ptr<const CatalogData>> load(AppLocale locale) override;
};

// The resource path of a language's catalog: ":/i18n/<tag>.json".
QString catalogResourcePath(AppLocale locale);

// Reads and parses a language's catalog resource now. Throws
// CatalogFormatError, also when the file names another language.
std::shared_ptr<const CatalogData> readCatalogResource(AppLocale locale);

// The English catalog data, read once per process.
std::shared_ptr<const CatalogData> englishCatalogData();

}  // namespace vf
