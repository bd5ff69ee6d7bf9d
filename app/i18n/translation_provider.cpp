/*
 * Hands the current language's catalog to QML and swaps it when the language changes.
 * localeApplied leads to takeCatalogOf, which waits for the catalog, replaces catalog_ and emits
 * catalogChanged; catalogView wraps whichever catalog is held. A change of the device's languages
 * starts a new match while following is on. Exceptions from loading are logged, not passed on.
 */
#include "app/i18n/translation_provider.h"

#include <QQmlEngine>

#include "app/i18n/locale_settings.h"
#include "app/i18n/translations_log.h"

namespace vf {

TranslationProvider::TranslationProvider(LocaleSettings& settings, QObject* parent)
    : QObject(parent), settings_(&settings), catalog_(settings.currentCatalog()) {
    // Keeps the QML engine from deleting this object when QML receives it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    connect(&settings, &LocaleSettings::localeApplied, this,
            [this](AppLocale locale) { takeCatalogOf(locale); });
    connect(&settings, &LocaleSettings::catalogStored, this,
            &TranslationProvider::localeDisplayNamesChanged);
    connect(&settings.deviceLocales(), &DeviceLocaleSource::preferredLocalesChanged, this, [this] {
        if (settings_ && settings_->followDeviceLocale()) {
            followDeviceLocales();
        }
    });
}

CatalogView* TranslationProvider::catalogView() const {
    // Views are keyed by address. Holding the catalog along with its view keeps that address from
    // being reused for another catalog and keeps the view's reference valid.
    HeldView& held = views_[catalog_.get()];
    if (!held.view) {
        held.catalog = catalog_;
        held.view = std::make_unique<CatalogView>(*catalog_);
    }
    return held.view.get();
}

QStringList TranslationProvider::localeDisplayNames() const {
    QStringList names;
    for (AppLocale l : allAppLocales()) {
        names << (settings_ ? settings_->localeDisplayName(l) : appLocaleTag(l));
    }
    return names;
}

void TranslationProvider::preloadAllLocales() {
    if (!settings_) {
        return;
    }
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine, while
    // captures would die with this temporary lambda at the first wait.
    [](QPointer<LocaleSettings> settings) -> QCoro::Task<> {
        try {
            co_await settings->preloadAllLocales();
        } catch (const std::exception& e) {
            translationsLogger().warning(QStringLiteral("Could not load all catalogs"),
                                         QString::fromUtf8(e.what()));
        }
    }(settings_);
}

QString TranslationProvider::localeShortCode(int locale) const {
    if (locale < 0 || locale >= kAppLocaleCount) {
        return QString();
    }
    return vf::localeShortCode(static_cast<AppLocale>(locale));
}

QCoro::Task<> TranslationProvider::takeCatalogOf(AppLocale locale) {
    QPointer<TranslationProvider> self(this);
    QPointer<LocaleSettings> settings = settings_;
    if (!settings) {
        co_return;
    }
    try {
        co_await settings->loadCatalogOnce(locale);
    } catch (const std::exception& e) {
        translationsLogger().warning(
            QStringLiteral("Could not load the catalog of ") + appLocaleTag(locale),
            QString::fromUtf8(e.what()));
    }
    // Either object may have been destroyed during the wait, so no member is touched before this
    // test.
    if (!self || !settings) {
        co_return;
    }
    std::shared_ptr<const TextCatalog> next = settings->catalog(locale);
    if (!next) {
        next = settings->currentCatalog();
    }
    // Applying the same language again normally yields the same catalog, and bindings then need
    // not run again.
    if (next == catalog_) {
        co_return;
    }
    // The previous catalog stays alive until the bindings have read the new one.
    const std::shared_ptr<const TextCatalog> previous = std::exchange(catalog_, next);
    // catalog_ is already replaced, so bindings that run on this signal read the new one.
    emit catalogChanged();
}

QCoro::Task<> TranslationProvider::followDeviceLocales() {
    QPointer<LocaleSettings> settings = settings_;
    try {
        co_await settings->useDeviceLocale();
    } catch (const std::exception& e) {
        translationsLogger().warning(QStringLiteral("Could not follow the device's languages"),
                                     QString::fromUtf8(e.what()));
    }
}

}  // namespace vf
