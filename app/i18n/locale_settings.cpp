/*
 * Loads, builds and stores the text catalogs and keeps the current language. A language change
 * goes through applyLocale, which waits for loadCatalogOnce before it touches the current
 * language; the parsed data stays in units_, so a catalog can be rebuilt without loading again.
 * The object may be destroyed while a coroutine waits, so those that use members after a co_await
 * check a QPointer first. The free functions at the end work on one process-wide instance.
 */
#include "app/i18n/locale_settings.h"

#include <QPointer>
#include <stdexcept>

#include "app/i18n/translations_log.h"

namespace vf {

namespace {

std::unique_ptr<LocaleSettings>& processSettings() {
    static std::unique_ptr<LocaleSettings> settings;
    return settings;
}

// Thrown into an operation whose locale settings were replaced while it waited.
std::runtime_error settingsGone() {
    return std::runtime_error("the locale settings were replaced while a catalog was loading");
}

// The pointer must not be null, as std::rethrow_exception requires.
QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

LocaleSettings::LocaleSettings(std::unique_ptr<CatalogLoader> loader,
                               std::unique_ptr<DeviceLocaleSource> deviceLocales, QObject* parent)
    : QObject(parent),
      loader_(loader ? std::move(loader) : std::make_unique<ResourceCatalogLoader>()),
      deviceLocales_(deviceLocales ? std::move(deviceLocales)
                                   : std::make_unique<SystemDeviceLocales>()) {
    // The data must be in place before the build, which reads it from units_. With English loaded
    // here, every later build and currentCatalog have their fallback.
    units_[slot(AppLocale::en)] = englishCatalogData();
    catalogs_[slot(AppLocale::en)] = buildCatalogSync(AppLocale::en);
}

LocaleSettings::~LocaleSettings() = default;

std::shared_ptr<const TextCatalog> LocaleSettings::buildCatalogSync(AppLocale locale) const {
    const std::shared_ptr<const CatalogData>& unit = units_[slot(locale)];
    if (!unit) {
        throw std::logic_error("the catalog data of " + appLocaleTag(locale).toStdString() +
                               " is not loaded");
    }
    return std::make_shared<const TextCatalog>(locale, unit, units_[slot(AppLocale::en)]);
}

QCoro::Task<std::shared_ptr<const TextCatalog>> LocaleSettings::buildCatalog(
    AppLocale locale, PluralResolver cardinalResolver, std::optional<CatalogOverrides> overrides) {
    if (!units_[slot(locale)]) {
        QPointer<LocaleSettings> self(this);
        std::shared_ptr<const CatalogData> unit = co_await loader_->load(locale);
        if (!self) {
            throw settingsGone();
        }
        if (!unit) {
            throw CatalogFormatError(QStringLiteral("no catalog data for ") + appLocaleTag(locale));
        }
        // If the slot was filled during the wait, the data already there is kept, so later
        // catalogs share it.
        if (!units_[slot(locale)]) {
            units_[slot(locale)] = std::move(unit);
        }
    }
    co_return std::make_shared<const TextCatalog>(
        locale, units_[slot(locale)], units_[slot(AppLocale::en)], std::move(cardinalResolver),
        std::move(overrides));
}

// Runs at most one load per language at a time; further callers wait for the one under way and get
// its outcome. A failure is not remembered: the slot stays empty and the next call loads again.
QCoro::Task<> LocaleSettings::loadCatalogOnce(AppLocale locale) {
    if (catalogs_[slot(locale)]) {
        co_return;
    }
    QPointer<LocaleSettings> self(this);
    if (const auto it = loading_.find(locale); it != loading_.end()) {
        // This copy keeps the completion alive after the loading call has erased its entry.
        const std::shared_ptr<AsyncCompletion> pending = it->second;
        co_await pending->wait(AsyncCompletion::Resume::FromEventLoop);
        co_return;
    }

    const std::shared_ptr<AsyncCompletion> pending = AsyncCompletion::create();
    // Entered before the first co_await, so that a call arriving during the load finds it and does
    // not start another.
    loading_[locale] = pending;
    std::shared_ptr<const TextCatalog> built;
    std::exception_ptr error;
    // The error is held back instead of leaving at once, because the entry must be erased and the
    // waiting callers released first.
    try {
        built = co_await buildCatalog(locale);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) {
        // No member may be used here, but the local pointer still reaches the waiting callers,
        // which would otherwise never resume.
        pending->finish(std::make_exception_ptr(settingsGone()));
        throw settingsGone();
    }
    // Erased before storeCatalog emits, so its receivers no longer see the language as loading.
    // The completion is finished last, so resumed callers find the catalog stored.
    loading_.erase(locale);
    if (built) {
        storeCatalog(locale, std::move(built));
    } else {
        translationsLogger().warning(
            QStringLiteral("Could not load the catalog of ") + appLocaleTag(locale),
            errorText(error));
    }
    pending->finish(error);
    if (error) {
        std::rethrow_exception(error);
    }
}

QCoro::Task<AppLocale> LocaleSettings::applyLocale(AppLocale locale, bool followDevice) {
    QPointer<LocaleSettings> self(this);
    // A failed load throws here, before anything has changed, so the old language stays current.
    co_await loadCatalogOnce(locale);
    if (!self) {
        throw settingsGone();
    }
    current_ = locale;
    emit localeApplied(locale);
    followDeviceLocale_ = followDevice;
    co_return locale;
}

QCoro::Task<AppLocale> LocaleSettings::switchLocale(AppLocale locale) {
    co_return co_await applyLocale(locale, false);
}

QCoro::Task<AppLocale> LocaleSettings::useDeviceLocale() {
    const AppLocale locale = findDeviceLocale(deviceLocales_->preferredLocales());
    co_return co_await applyLocale(locale, true);
}

QCoro::Task<AppLocale> LocaleSettings::setLocaleRaw(QString tag) {
    const AppLocale locale = parseLocaleTag(tag);
    co_return co_await applyLocale(locale, false);
}

// Stored catalogs are const, so a new resolver means building a new one from the same data and
// swapping it in. Holders of the old shared pointer keep the old catalog.
QCoro::Task<> LocaleSettings::installPluralResolver(AppLocale locale, PluralResolver resolver) {
    QPointer<LocaleSettings> self(this);
    co_await loadCatalogOnce(locale);
    if (!self) {
        throw settingsGone();
    }
    std::optional<CatalogOverrides> overrides;
    // Carries the overrides of the old catalog over; the rebuilt one would otherwise lose them.
    if (const CatalogOverrides& old = catalogs_[slot(locale)]->metadata().overrides;
        !old.isEmpty()) {
        overrides = old;
    }
    std::shared_ptr<const TextCatalog> rebuilt =
        co_await buildCatalog(locale, std::move(resolver), std::move(overrides));
    if (!self) {
        throw settingsGone();
    }
    storeCatalog(locale, std::move(rebuilt));
}

// Loads one language after the other; the first failure ends the loop and reaches the caller.
QCoro::Task<> LocaleSettings::preloadAllLocales() {
    QPointer<LocaleSettings> self(this);
    for (AppLocale locale : allAppLocales()) {
        co_await loadCatalogOnce(locale);
        if (!self) {
            throw settingsGone();
        }
    }
}

std::shared_ptr<const TextCatalog> LocaleSettings::catalog(AppLocale locale) const {
    return catalogs_[slot(locale)];
}

QList<AppLocale> LocaleSettings::catalogLocales() const {
    QList<AppLocale> locales;
    for (AppLocale l : allAppLocales()) {
        if (catalogs_[slot(l)]) {
            locales << l;
        }
    }
    return locales;
}

QList<AppLocale> LocaleSettings::loadingLocales() const {
    QList<AppLocale> locales;
    for (const auto& entry : loading_) {
        locales << entry.first;
    }
    return locales;
}

std::shared_ptr<const TextCatalog> LocaleSettings::currentCatalog() const {
    const std::shared_ptr<const TextCatalog>& current = catalogs_[slot(currentLocale())];
    // The constructor fills the English slot, so there is a catalog to return even when the
    // current language has none.
    return current ? current : catalogs_[slot(AppLocale::en)];
}

// Until a catalog is loaded, its language is shown by its tag, such as "zh-Hans".
QString LocaleSettings::localeDisplayName(AppLocale locale) const {
    const std::shared_ptr<const TextCatalog>& c = catalogs_[slot(locale)];
    return c ? c->languageName() : appLocaleTag(locale);
}

void LocaleSettings::storeCatalog(AppLocale locale, std::shared_ptr<const TextCatalog> catalog) {
    catalogs_[slot(locale)] = std::move(catalog);
    emit catalogStored(locale);
}

// The first call creates the instance, which reads the English catalog at once and throws if that
// fails.
LocaleSettings& localeSettings() {
    std::unique_ptr<LocaleSettings>& settings = processSettings();
    if (!settings) {
        settings = std::make_unique<LocaleSettings>();
    }
    return *settings;
}

// Destroys the previous instance, so references from localeSettings() become invalid. After a null
// argument, the next localeSettings() call creates a default instance.
void replaceLocaleSettings(std::unique_ptr<LocaleSettings> settings) {
    processSettings() = std::move(settings);
}

const TextCatalog& currentTranslations() {
    return localeSettings().currentTranslations();
}

const TextCatalog& globalTranslations() {
    return currentTranslations();
}

AppLocale currentLocale() {
    return localeSettings().currentLocale();
}

QString localeDisplayName(AppLocale locale) {
    return localeSettings().localeDisplayName(locale);
}

}  // namespace vf
