/*
 * Turns the stored settings into the settings page's texts and colours and carries out its edits.
 * Getters read through state(), and a change in the notifier triggers refresh(). An action such as
 * editInterval() hands its coroutine to runDetached(), which logs a failure; the coroutine asks
 * through a callback from parts_ and stores the answer. Since the view model can go while a dialog
 * is open, coroutines copy what they need later or check a QPointer. Device name and port edits
 * both end in restartServerWith(), which brings server and discovery in line.
 */
#include "app/ui/settings/settings_view_model.h"

#include <QPointer>

#include "app/base/clock.h"
#include "app/base/detached_task.h"
#include "app/base/logging.h"
#include "app/desktop/app_screens.h"
#include "app/i18n/locale_settings.h"
#include "app/settings/settings_notifier.h"
#include "app/ui/components/engine_singleton.h"
#include "app/ui/settings/accent_color_form.h"
#include "app/ui/settings/language_form.h"
#include "app/ui/settings/port_discovery_form.h"
#include "build_constants.h"

namespace vf {

namespace {

// state() returns a reference, so the defaults it gives without settings must live as long as the
// program.
const SettingsState kNoSettings;

}  // namespace

// None means leave the limit alone: empty text or anything but digits. Otherwise the result lies
// in 5..100, so "3" gives 5, " 42 " gives 42 and "250" gives 100.
std::optional<int> parseRecentLimit(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : trimmed) {
        // Compared with '0' and '9' directly, so signs and the digits of other scripts are
        // refused; "-7" gives none rather than 5.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // Digits too many for a number are far above the limit.
    return ok ? std::clamp<qint64>(value, 5, 100) : 100;
}

// The cycle is light, system, dark and back to light. dark leaves the switch by break, so a value
// outside the enum also ends at light.
ThemeMode nextThemeMode(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light:
            return ThemeMode::system;
        case ThemeMode::system:
            return ThemeMode::dark;
        case ThemeMode::dark:
            break;
    }
    return ThemeMode::light;
}

QString accentChoiceKey(std::optional<quint32> stored) {
    if (!stored) {
        return QStringLiteral("colorDynamic");
    }
    return *stored == kDefaultAccent ? QStringLiteral("colorDefault")
                                     : QStringLiteral("colorCustom");
}

SettingsViewModel::SettingsViewModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    if (parts_.settings) {
        connect(parts_.settings.get(), &SettingsNotifier::changed, this,
                &SettingsViewModel::refresh);
    }
    changes_.track();
}

SettingsViewModel* SettingsViewModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    return engineSingleton<SettingsViewModel>(engine);
}

const SettingsState& SettingsViewModel::state() const {
    return parts_.settings ? parts_.settings->state() : kNoSettings;
}

QString SettingsViewModel::intervalText() const {
    return currentTranslations().plural("secondsCount", state().slideshowInterval);
}

QString SettingsViewModel::transitionText() const {
    return currentTranslations().text(slideshowTransitionLabelKey(state().slideshowTransitionType));
}

QString SettingsViewModel::languageText() const {
    const std::optional<AppLocale> locale = state().locale;
    if (!locale) {
        return currentTranslations().text("languageSystem");
    }
    return parts_.languageName ? parts_.languageName(*locale) : nativeLanguageName(*locale);
}

QString SettingsViewModel::themeText() const {
    switch (state().themeMode) {
        case ThemeMode::light:
            return currentTranslations().text("themeLight");
        case ThemeMode::dark:
            return currentTranslations().text("themeDark");
        case ThemeMode::system:
            break;
    }
    return currentTranslations().text("themeSystem");
}

QColor SettingsViewModel::accentColor() const {
    // The platform's colour is asked for on each read and passed on even when a colour is stored;
    // shownAccent() makes the choice between them.
    const std::optional<quint32> platform =
        parts_.platformAccent ? parts_.platformAccent() : std::nullopt;
    return QColor::fromRgba(shownAccent(state().primaryColor, platform));
}

QString SettingsViewModel::accentText() const {
    return currentTranslations().text(accentChoiceKey(state().primaryColor));
}

// The flag also gates clearUnpinnedAlbumsTask(). An unchanged value announces nothing.
void SettingsViewModel::setHasUnpinnedAlbums(bool any) {
    if (hasUnpinned_ != any) {
        hasUnpinned_ = any;
        changes_.notify();
    }
}

void SettingsViewModel::showError(const QString& text) {
    if (parts_.screens && shown()) {
        parts_.screens->showErrorSnackBar(text);
    }
}

void SettingsViewModel::setSwitch(const QString& name, bool on) {
    if (!parts_.settings) {
        return;
    }
    SettingsNotifier& s = *parts_.settings;
    using Setter = QCoro::Task<> (SettingsNotifier::*)(bool);
    // Built once, on the first call. The name from the view must equal a key here, and a new
    // switch needs an entry with a setter of this signature.
    static const QList<QPair<QString, Setter>> setters{
        {QStringLiteral("slideshowLoop"), &SettingsNotifier::setSlideshowLoop},
        {QStringLiteral("slideshowShuffle"), &SettingsNotifier::setSlideshowShuffle},
        {QStringLiteral("slideshowFullscreen"), &SettingsNotifier::setSlideshowFullscreen},
        {QStringLiteral("slideshowAutoplay"), &SettingsNotifier::setSlideshowAutoplay},
        {QStringLiteral("saveToRecent"), &SettingsNotifier::setSaveToRecent},
        {QStringLiteral("hideUnpaired"), &SettingsNotifier::setHideUnpaired},
        {QStringLiteral("blockUnpaired"), &SettingsNotifier::setBlockUnpaired},
        {QStringLiteral("closeToTray"), &SettingsNotifier::setCloseToTray},
    };
    for (const auto& [key, setter] : setters) {
        if (key == name) {
            runDetached((s.*setter)(on), QStringLiteral("Storing a setting"));
            return;
        }
    }
    loggers::screens().warning(QStringLiteral("No switch named ") + name);
}

void SettingsViewModel::editInterval() {
    runDetached(editIntervalTask(), QStringLiteral("The interval"));
}

QCoro::Task<> SettingsViewModel::editIntervalTask() {
    if (!parts_.pickInterval || !parts_.settings) {
        co_return;
    }
    // Held by the coroutine, because parts_ may be gone once the picker answers. A picker that
    // gives none stores nothing.
    const std::shared_ptr<SettingsNotifier> settings = parts_.settings;
    const std::optional<int> seconds = co_await parts_.pickInterval(state().slideshowInterval);
    if (seconds) {
        co_await settings->setSlideshowInterval(*seconds);
    }
}

void SettingsViewModel::editTransition() {
    runDetached(editTransitionTask(), QStringLiteral("The transition"));
}

QCoro::Task<> SettingsViewModel::editTransitionTask() {
    if (!parts_.pickTransition || !parts_.settings) {
        co_return;
    }
    const std::shared_ptr<SettingsNotifier> settings = parts_.settings;
    const std::optional<SlideshowTransitionType> type =
        co_await parts_.pickTransition(state().slideshowTransitionType);
    if (type) {
        co_await settings->setSlideshowTransitionType(*type);
    }
}

void SettingsViewModel::editRecentLimit() {
    runDetached(editRecentLimitTask(), QStringLiteral("The recent limit"));
}

// Text that parseRecentLimit() refuses leaves the limit as it is, without a message. "250" is
// stored and applied as 100.
QCoro::Task<> SettingsViewModel::editRecentLimitTask() {
    if (!parts_.askText || !parts_.settings) {
        co_return;
    }
    const std::shared_ptr<SettingsNotifier> settings = parts_.settings;
    const auto applyLimit = parts_.applyRecentLimit;
    const std::optional<QString> text = co_await parts_.askText(
        currentTranslations().text("maxUnpinnedAlbums"), recentMaxEntriesText(), true);
    const std::optional<int> limit = text ? parseRecentLimit(*text) : std::nullopt;
    if (!limit) {
        co_return;
    }
    // Stored first, then applied: a failed store throws past applyLimit, so a limit that was not
    // kept is not applied.
    co_await settings->setRecentMaxEntries(*limit);
    if (applyLimit) {
        co_await applyLimit(*limit);
    }
}

void SettingsViewModel::clearUnpinnedAlbums() {
    runDetached(clearUnpinnedAlbumsTask(), QStringLiteral("Clearing Recent"));
}

QCoro::Task<> SettingsViewModel::clearUnpinnedAlbumsTask() {
    if (!hasUnpinned_ || !parts_.screens || !parts_.clearRecentHistory) {
        co_return;
    }
    const auto clear = parts_.clearRecentHistory;
    const TextCatalog& t = currentTranslations();
    const std::optional<bool> yes = co_await parts_.screens->showConfirmDialog(
        t.text("clearRecentQuestion"), t.text("allUnpinnedWillBeRemoved"));
    // A dismissed dialog gives none, which counts as no. From here only the copied clear is used,
    // so the view model may be gone.
    if (yes.value_or(false)) {
        co_await clear();
    }
}

void SettingsViewModel::editDeviceName() {
    runDetached(editDeviceNameTask(), QStringLiteral("The device name"));
}

QCoro::Task<> SettingsViewModel::editDeviceNameTask() {
    if (!parts_.askText || !parts_.settings) {
        co_return;
    }
    QPointer<SettingsViewModel> self(this);
    const std::shared_ptr<SettingsNotifier> settings = parts_.settings;
    const std::optional<QString> text =
        co_await parts_.askText(currentTranslations().text("deviceName"), deviceName(), false);
    // A cancelled prompt or a blank name changes nothing; self is tested too because
    // serverRunning_ is read below.
    if (!self || !text || text->trimmed().isEmpty()) {
        co_return;
    }
    const QString name = text->trimmed();
    // The same name ends here only while the server runs. With the server stopped, confirming the
    // unchanged name goes on to restartServerWith(), so it serves to start it again.
    if (name == settings->state().deviceName && serverRunning_) {
        co_return;
    }
    co_await settings->setDeviceName(name);
    if (self) {
        co_await restartServerWith(std::nullopt, name);
    }
}

// A none argument is filled from the stored settings: a new port keeps the stored name, and a new
// name the stored port. Server, device list, discovery and scan follow in this order, and an
// exception from one skips the rest.
QCoro::Task<> SettingsViewModel::restartServerWith(std::optional<int> port,
                                                   std::optional<QString> alias) {
    if (!parts_.settings || !parts_.restartServer) {
        co_return;
    }
    QPointer<SettingsViewModel> self(this);
    const Parts parts = parts_;
    const SettingsState& s = parts.settings->state();
    try {
        co_await parts.restartServer(alias.value_or(s.deviceName), port.value_or(s.port));
        // If shown() turned false meanwhile, the restart stands and the later steps are left out.
        if (!self || !shown()) {
            co_return;
        }
        if (parts.clearNearbyDevices) {
            parts.clearNearbyDevices();
        }
        if (parts.restartMulticastDiscovery) {
            co_await parts.restartMulticastDiscovery();
        }
        if (!self || !shown()) {
            co_return;
        }
        if (parts.quickScan) {
            parts.quickScan();
        }
    } catch (const std::exception& e) {
        if (self) {
            showError(QString::fromUtf8(e.what()));
        }
    }
}

void SettingsViewModel::openPortDiscovery() {
    runDetached(openPortDiscoveryTask(), QStringLiteral("Port & Discovery"));
}

QCoro::Task<> SettingsViewModel::openPortDiscoveryTask() {
    if (!parts_.openDialog) {
        co_return;
    }
    QPointer<SettingsViewModel> self(this);
    // The form is a child of this view model and dies with it; that is why the !self branch below
    // must not touch form.
    auto* form = new PortDiscoveryForm(parts_.settings, parts_.screens, this);
    QVariantMap properties;
    properties.insert(QStringLiteral("form"), QVariant::fromValue(form));
    const std::optional<QVariant> result =
        co_await parts_.openDialog(DialogKind::PortDiscovery, properties);
    if (!self) {
        co_return;
    }
    // Told first, so a Save still under way emits no saved; deleteLater() then removes the form
    // from the event loop, after running calls have returned.
    form->dialogClosed();
    form->deleteLater();
    // Without an int result, as when the dialog is dismissed, the server is left alone.
    if (result && result->canConvert<int>()) {
        co_await restartServerWith(result->toInt(), std::nullopt);
    }
}

void SettingsViewModel::openLanguage() {
    runDetached(openLanguageTask(), QStringLiteral("The language dialog"));
}

QCoro::Task<> SettingsViewModel::openLanguageTask() {
    if (!parts_.openDialog) {
        co_return;
    }
    QPointer<SettingsViewModel> self(this);
    // The language parts are copied and topped up with the page's own settings, screens and
    // platform flag, whatever parts_.language held for them.
    LanguageForm::Parts formParts = parts_.language;
    formParts.settings = parts_.settings;
    formParts.screens = parts_.screens;
    formParts.desktop = parts_.desktop;
    auto* form = new LanguageForm(std::move(formParts), this);
    QVariantMap properties;
    properties.insert(QStringLiteral("form"), QVariant::fromValue(form));
    // Starts before the dialog opens but is not awaited, so the dialog need not wait and its
    // labels are read again once the load ends.
    form->preload();
    co_await parts_.openDialog(DialogKind::Language, properties);
    if (self) {
        form->dialogClosed();
        form->deleteLater();
    }
}

void SettingsViewModel::openAccentColor() {
    runDetached(openAccentColorTask(), QStringLiteral("The accent dialog"));
}

QCoro::Task<> SettingsViewModel::openAccentColorTask() {
    if (!parts_.openDialog || !parts_.settings) {
        co_return;
    }
    QPointer<SettingsViewModel> self(this);
    auto* form = new AccentColorForm(parts_.settings, parts_.platformAccent, this);
    QVariantMap properties;
    properties.insert(QStringLiteral("form"), QVariant::fromValue(form));
    co_await parts_.openDialog(DialogKind::AccentColor, properties);
    if (self) {
        form->deleteLater();
    }
}

// A name that themeModeFromName() does not know changes nothing.
void SettingsViewModel::chooseThemeMode(const QString& mode) {
    const std::optional<ThemeMode> theme = themeModeFromName(mode);
    if (theme) {
        runDetached(chooseThemeModeTask(*theme), QStringLiteral("The theme"));
    }
}

void SettingsViewModel::cycleThemeMode() {
    runDetached(chooseThemeModeTask(nextThemeMode(state().themeMode)), QStringLiteral("The theme"));
}

// The system UI is applied only after the mode is stored. With a clock, 500 ms pass in between;
// without one it follows at once.
QCoro::Task<> SettingsViewModel::chooseThemeModeTask(ThemeMode mode) {
    if (!parts_.settings) {
        co_return;
    }
    const Parts parts = parts_;
    co_await parts.settings->setThemeMode(mode);
    if (parts.clock) {
        co_await delayMilliseconds(*parts.clock, 500);
    }
    if (parts.applySystemUi) {
        co_await parts.applySystemUi();
    }
}

void SettingsViewModel::setAutostartOn(bool on) {
    runDetached(setAutostartTask(on), QStringLiteral("Autostart"));
}

QCoro::Task<> SettingsViewModel::setAutostartTask(bool on) {
    if (!parts_.settings) {
        co_return;
    }
    QPointer<SettingsViewModel> self(this);
    const Parts parts = parts_;
    co_await parts.settings->setAutostart(on);
    // A missing applyAutoStart counts as not applied and leads to the same error as a false
    // result.
    const bool applied = parts.applyAutoStart && parts.applyAutoStart(on);
    if (!applied && self) {
        showError(currentTranslations().text("startupSettingsFailed"));
    }
}

void SettingsViewModel::sendFeedback() {
    if (parts_.openUrl) {
        // The macro must expand to a string literal, since QStringLiteral builds the text at
        // compile time.
        parts_.openUrl(QUrl(QStringLiteral(VF_URL_CONTACT)));
    }
}

void SettingsViewModel::openHomepage() {
    if (parts_.openUrl) {
        parts_.openUrl(QUrl(QStringLiteral(VF_URL_PRODUCT)));
    }
}

}  // namespace vf
