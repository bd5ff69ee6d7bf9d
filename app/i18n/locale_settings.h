#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <array>
#include <exception>
#include <map>
#include <memory>
#include <optional>

#include "app/base/async_completion.h"
#include "app/i18n/app_locale.h"
#include "app/i18n/catalog_loader.h"
#include "app/i18n/device_locales.h"
#include "app/i18n/text_catalog.h"

namespace vf {

// The single owner of the interface language: the catalogs built so far
// (English from construction on, every other language on its first
// request), the languages whose catalogs are being built, the current
// language and whether the application follows the device's languages.
//
// A language change loads the new catalog first; only then does the
// language become current and `localeApplied` tell the translation
// providers. Two requests for the same catalog build it once. All of it
// runs on the UI thread; operations interleave only at their waits.
class LocaleSettings : public QObject {
    Q_OBJECT
  public:
    // Null arguments give the compiled-in catalogs and the system's locales.
    explicit LocaleSettings(std::unique_ptr<CatalogLoader> loader = nullptr,
                            std::unique_ptr<DeviceLocaleSource> deviceLocales = nullptr,
                            QObject* parent = nullptr);
    ~LocaleSettings() override;

    // Builds the catalog of a language whose data is already loaded (English
    // always is), with no resolver and no overrides. Throws std::logic_error
    // for a language whose data is not loaded.
    std::shared_ptr<const TextCatalog> buildCatalogSync(AppLocale locale) const;
    // Builds a catalog, loading the language's data first (once; later
    // calls find it loaded).
    QCoro::Task<std::shared_ptr<const TextCatalog>> buildCatalog(
        AppLocale locale, PluralResolver cardinalResolver = {},
        std::optional<CatalogOverrides> overrides = std::nullopt);
    // Makes sure that a catalog of the language is stored. A request while
    // the same catalog is being built waits for that build, and gets its
    // failure when it fails.
    QCoro::Task<> loadCatalogOnce(AppLocale locale);

    // Loads the catalog, makes the language current, tells the providers and
    // sets the follow-device flag; returns the language.
    QCoro::Task<AppLocale> applyLocale(AppLocale locale, bool followDevice);
    QCoro::Task<AppLocale> switchLocale(AppLocale locale);
    // The best match of the device's preferred locales, then following them.
    QCoro::Task<AppLocale> useDeviceLocale();
    // The language of a stored tag (en when it matches none), not following
    // the device.
    QCoro::Task<AppLocale> setLocaleRaw(QString tag);
    // Replaces the language's catalog by one that uses the given rule for
    // its counted texts (loading the language first when needed).
    QCoro::Task<> installPluralResolver(AppLocale locale, PluralResolver resolver);
    // Loads the catalogs of all 22 languages, one after the other.
    QCoro::Task<> preloadAllLocales();

    // The stored catalog of a language, or null.
    std::shared_ptr<const TextCatalog> catalog(AppLocale locale) const;
    // The languages with a stored catalog / being built, in enumeration order.
    QList<AppLocale> catalogLocales() const;
    QList<AppLocale> loadingLocales() const;

    // The language made current last; en before the first change.
    AppLocale currentLocale() const { return current_.value_or(kBaseAppLocale); }
    bool followDeviceLocale() const { return followDeviceLocale_; }
    // The current language's catalog, or the English one when it has none.
    std::shared_ptr<const TextCatalog> currentCatalog() const;
    const TextCatalog& currentTranslations() const { return *currentCatalog(); }
    // The language's own name once its catalog is stored, else its tag.
    QString localeDisplayName(AppLocale locale) const;

    DeviceLocaleSource& deviceLocales() const { return *deviceLocales_; }

  signals:
    // A language was made current (also when it already was).
    void localeApplied(vf::AppLocale locale);
    // A catalog was stored for the first time or replaced.
    void catalogStored(vf::AppLocale locale);

  private:
    static size_t slot(AppLocale locale) { return static_cast<size_t>(locale); }
    void storeCatalog(AppLocale locale, std::shared_ptr<const TextCatalog> catalog);

    std::unique_ptr<CatalogLoader> loader_;
    std::unique_ptr<DeviceLocaleSource> deviceLocales_;
    std::array<std::shared_ptr<const CatalogData>, kAppLocaleCount> units_;
    std::array<std::shared_ptr<const TextCatalog>, kAppLocaleCount> catalogs_;
    std::map<AppLocale, std::shared_ptr<AsyncCompletion>> loading_;
    std::optional<AppLocale> current_;
    bool followDeviceLocale_ = false;
};

// The process-wide locale settings, created on first use with the
// compiled-in catalogs and the system's locales.
LocaleSettings& localeSettings();
// Puts other locale settings in place (tests; start-up before the first
// screen). Null: fresh default ones are created on next use. Replace them
// only while no operation of the old ones is waiting.
void replaceLocaleSettings(std::unique_ptr<LocaleSettings> settings);

// The catalog of the current language (English when that one is not
// loaded), for code that runs outside a screen build: snack bars, the tray
// menu, records stored or sent. Read it when the text is needed and keep
// neither it nor its texts: the reference holds until the next language
// change or plural-rule installation.
const TextCatalog& currentTranslations();
const TextCatalog& globalTranslations();
// The current language; en before the first change.
AppLocale currentLocale();
// The language's own name once its catalog is loaded, else its tag ("zh-Hant").
QString localeDisplayName(AppLocale locale);

}  // namespace vf
