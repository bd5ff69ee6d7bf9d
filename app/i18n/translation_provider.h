#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <map>
#include <memory>

#include "app/i18n/app_locale.h"
#include "app/i18n/catalog_view.h"

namespace vf {

class LocaleSettings;
class TextCatalog;

// What the screens read their texts through (`Tr` in QML): the catalog it
// holds changes only on a language change, and only when the new catalog is
// another object, so bindings through `catalog` are evaluated again exactly
// then. While the locale settings follow the device, a change of the
// device's preferred locales applies the best match.
class TranslationProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(vf::CatalogView* catalog READ catalogView NOTIFY catalogChanged)
    Q_PROPERTY(
        QStringList localeDisplayNames READ localeDisplayNames NOTIFY localeDisplayNamesChanged)
  public:
    explicit TranslationProvider(LocaleSettings& settings, QObject* parent = nullptr);

    // The catalog handed to the screens; the current one when the provider
    // was made.
    const std::shared_ptr<const TextCatalog>& catalog() const { return catalog_; }
    CatalogView* catalogView() const;
    // localeDisplayName of the 22 languages, in enumeration order.
    QStringList localeDisplayNames() const;

    // Starts loading all catalogs; each name in localeDisplayNames appears
    // as its catalog arrives.
    Q_INVOKABLE void preloadAllLocales();
    Q_INVOKABLE QString localeShortCode(int locale) const;

  signals:
    void catalogChanged();
    void localeDisplayNamesChanged();

  private:
    QCoro::Task<> takeCatalogOf(AppLocale locale);
    QCoro::Task<> followDeviceLocales();

    QPointer<LocaleSettings> settings_;
    std::shared_ptr<const TextCatalog> catalog_;
    // One view per catalog for the provider's life, each holding its catalog.
    struct HeldView {
        std::shared_ptr<const TextCatalog> catalog;
        std::unique_ptr<CatalogView> view;
    };
    mutable std::map<const TextCatalog*, HeldView> views_;
};

}  // namespace vf
