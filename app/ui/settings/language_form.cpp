/*
 * Builds the language list, stores the picked entry and writes out the current catalog file.
 * Positions in the list are tied to AppLocale values by an offset of one, which labels(),
 * selectedIndex() and choose() share. The coroutines copy parts_ and hold a QPointer, because the
 * form can be destroyed while they wait; dialogShown_ then decides whether anything is still shown
 * or signalled.
 */
#include "app/ui/settings/language_form.h"

#include <QPointer>

#include "app/base/detached_task.h"
#include "app/base/logging.h"
#include "app/desktop/app_screens.h"
#include "app/i18n/locale_settings.h"
#include "app/settings/settings_notifier.h"

namespace vf {

QString nativeLanguageName(AppLocale locale) {
    const std::shared_ptr<const TextCatalog> catalog = localeSettings().catalog(locale);
    return catalog ? catalog->languageName() : QString();
}

QString translationAssetPath(std::optional<AppLocale> locale) {
    return QStringLiteral("assets/i18n/") + appLocaleTag(locale.value_or(AppLocale::en)) +
           QStringLiteral(".json");
}

QString translationFileName(const QString& appName, std::optional<AppLocale> locale) {
    return appName + QStringLiteral(" (") + appLocaleTag(locale.value_or(AppLocale::en)) +
           QStringLiteral(").json");
}

LanguageForm::LanguageForm(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    if (parts_.settings) {
        connect(parts_.settings.get(), &SettingsNotifier::changed, this,
                &LanguageForm::labelsChanged);
    }
}

// The order must match the enum: selectedIndex() and choose() compute positions from the locale's
// value, so value 4 stands at entry 5, after System at 0.
QStringList LanguageForm::labels() const {
    QStringList result{currentTranslations().text("languageSystem")};
    for (AppLocale locale : allAppLocales()) {
        result << (parts_.languageName ? parts_.languageName(locale) : nativeLanguageName(locale));
    }
    return result;
}

int LanguageForm::selectedIndex() const {
    const std::optional<AppLocale> locale =
        parts_.settings ? parts_.settings->state().locale : std::nullopt;
    return locale ? static_cast<int>(*locale) + 1 : 0;
}

namespace {

// A failed load is logged and the relabel still follows, so the names of catalogs that did load
// can appear.
QCoro::Task<> preloadThenRelabel(QPointer<LanguageForm> form, QCoro::Task<> load) {
    try {
        co_await std::move(load);
    } catch (const std::exception& e) {
        loggers::screens().warning(QStringLiteral("Loading the languages failed"),
                                   QString::fromUtf8(e.what()));
    }
    if (form) {
        form->relabel();
    }
}

}  // namespace

void LanguageForm::preload() {
    QCoro::Task<> load = parts_.preloadAllLocales ? parts_.preloadAllLocales()
                                                  : localeSettings().preloadAllLocales();
    // No runDetached() here: the coroutine catches std::exception itself, and its QPointer lets
    // the form go before the load ends.
    preloadThenRelabel(this, std::move(load));
}

void LanguageForm::relabel() {
    if (dialogShown_) {
        emit labelsChanged();
    }
}

void LanguageForm::choose(int index) {
    // kAppLocaleCount itself is a valid index, since System takes 0 and the last language sits at
    // the count.
    if (index < 0 || index > kAppLocaleCount) {
        return;
    }
    const std::optional<AppLocale> locale =
        index == 0 ? std::nullopt : std::optional<AppLocale>(static_cast<AppLocale>(index - 1));
    runDetached(chooseLanguage(locale), QStringLiteral("Changing the language"));
}

QCoro::Task<> LanguageForm::chooseLanguage(std::optional<AppLocale> locale) {
    if (!parts_.settings) {
        co_return;
    }
    QPointer<LanguageForm> self(this);
    const Parts parts = parts_;
    // Stored before the tray is made, so initTray runs with the new choice; if storing throws,
    // neither the tray nor chosen follows.
    co_await parts.settings->setLocale(locale);
    if (parts.initTray) {
        try {
            parts.initTray();
        } catch (const std::exception& e) {
            // The language change stands without the tray's new texts.
            loggers::trayHelper().warning(QStringLiteral("Failed to make the tray again"),
                                          QString::fromUtf8(e.what()));
        }
    }
    if (self && self->dialogShown_) {
        emit self->chosen();
    }
}

void LanguageForm::exportLanguageFile() {
    runDetached(exportLanguageFileTask(), QStringLiteral("Exporting the translation"));
}

QCoro::Task<> LanguageForm::exportLanguageFileTask() {
    if (!parts_.readAsset || !parts_.chooseSavePath || !parts_.writeFile) {
        co_return;
    }
    QPointer<LanguageForm> self(this);
    const Parts parts = parts_;
    const std::optional<AppLocale> locale =
        parts.settings ? parts.settings->state().locale : std::nullopt;
    // Read before the save dialog opens, so a missing asset asks for no path. With no stored
    // language the English asset is read.
    const std::optional<QByteArray> bytes = parts.readAsset(translationAssetPath(locale));
    if (!bytes) {
        co_return;
    }
    const QString suggested = translationFileName(currentTranslations().text("appName"), locale);
    const std::optional<QString> path = co_await parts.chooseSavePath(suggested);
    if (!path) {
        co_return;
    }
    try {
        parts.writeFile(*path, *bytes);
    } catch (const std::exception& e) {
        // The snack bar needs the dialog still open; parts.screens is the coroutine's own copy and
        // does not depend on the form.
        if (self && self->dialogShown_ && parts.screens) {
            parts.screens->showErrorSnackBar(QString::fromUtf8(e.what()));
        }
    }
}

}  // namespace vf
