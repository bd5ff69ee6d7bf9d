#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/settings/settings_state.h"
#include "app/ui/components/dialog_opener.h"
#include "app/ui/components/property_changes.h"
#include "app/ui/settings/accent_color_form.h"
#include "app/ui/settings/language_form.h"

namespace vf {

class AppScreens;
class Clock;
class SettingsNotifier;

// The maximum-albums dialog's text as a limit: digits only, clamped to
// 5..100; none for an empty text or one that is not a number.
std::optional<int> parseRecentLimit(const QString& text);

// The theme row's cycle: light → system → dark → light.
ThemeMode nextThemeMode(ThemeMode mode);

// "Dynamic" without a stored accent, "Default" for exactly the default
// accent, "Custom" otherwise (catalog keys).
QString accentChoiceKey(std::optional<quint32> stored);

// The settings page: every row's value and subtitle
// from the settings, and each row's action. Start-up makes one per engine,
// as a child of the engine, and feeds it whether the server runs and
// whether an unpinned recent album exists.
class SettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool desktop READ desktop CONSTANT)
    Q_PROPERTY(QString intervalText READ intervalText NOTIFY intervalTextChanged)
    Q_PROPERTY(QString transitionText READ transitionText NOTIFY transitionTextChanged)
    Q_PROPERTY(bool slideshowLoop READ slideshowLoop NOTIFY slideshowLoopChanged)
    Q_PROPERTY(bool slideshowShuffle READ slideshowShuffle NOTIFY slideshowShuffleChanged)
    Q_PROPERTY(bool slideshowFullscreen READ slideshowFullscreen NOTIFY slideshowFullscreenChanged)
    Q_PROPERTY(bool slideshowAutoplay READ slideshowAutoplay NOTIFY slideshowAutoplayChanged)
    Q_PROPERTY(bool saveToRecent READ saveToRecent NOTIFY saveToRecentChanged)
    Q_PROPERTY(
        QString recentMaxEntriesText READ recentMaxEntriesText NOTIFY recentMaxEntriesTextChanged)
    Q_PROPERTY(bool canClearUnpinned READ canClearUnpinned NOTIFY canClearUnpinnedChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(QString portText READ portText NOTIFY portTextChanged)
    Q_PROPERTY(bool hideUnpaired READ hideUnpaired NOTIFY hideUnpairedChanged)
    Q_PROPERTY(bool blockUnpaired READ blockUnpaired NOTIFY blockUnpairedChanged)
    Q_PROPERTY(QString languageText READ languageText NOTIFY languageTextChanged)
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY themeModeChanged)
    Q_PROPERTY(QString themeText READ themeText NOTIFY themeTextChanged)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY accentColorChanged)
    Q_PROPERTY(QString accentText READ accentText NOTIFY accentTextChanged)
    Q_PROPERTY(bool autostart READ autostart NOTIFY autostartChanged)
    Q_PROPERTY(bool closeToTray READ closeToTray NOTIFY closeToTrayChanged)
  public:
    struct Parts {
        std::shared_ptr<SettingsNotifier> settings;
        std::shared_ptr<AppScreens> screens;
        std::shared_ptr<Clock> clock;
        // Whether the desktop rows (autostart, keep running) exist.
        bool desktop = true;
        // The one-line text dialog: the trimmed text, or none.
        std::function<QCoro::Task<std::optional<QString>>(QString title, QString initial,
                                                          bool digitsOnly)>
            askText;
        // Opens a dialog of the screens with its properties; its result, or
        // none when it was dismissed.
        DialogOpener openDialog;
        // The interval and transition pickers: the chosen value, or none.
        std::function<QCoro::Task<std::optional<int>>(int seconds)> pickInterval;
        std::function<QCoro::Task<std::optional<SlideshowTransitionType>>(SlideshowTransitionType)>
            pickTransition;
        // Restarts the server on this alias and port and writes back what it
        // uses; throws on failure.
        std::function<QCoro::Task<>(QString alias, int port)> restartServer;
        std::function<void()> clearNearbyDevices;
        std::function<QCoro::Task<>()> restartMulticastDiscovery;
        // A quick smart scan (not awaited).
        std::function<void()> quickScan;
        // The recent albums: pruned to a limit, and the unpinned ones removed.
        std::function<QCoro::Task<>(int)> applyRecentLimit;
        std::function<QCoro::Task<>()> clearRecentHistory;
        // The session's autostart entry made to match; true on success.
        std::function<bool(bool)> applyAutoStart;
        // The system bars and the window frame follow the theme (nothing
        // while the root navigator has no context).
        std::function<QCoro::Task<>()> applySystemUi;
        std::function<void(QUrl)> openUrl;
        // The platform's accent colour, when it offers one.
        std::function<std::optional<quint32>()> platformAccent;
        // The language subtitle of a stored locale.
        std::function<QString(AppLocale)> languageName;
        // What the language dialog uses beyond the settings and screens.
        LanguageForm::Parts language;
    };

    explicit SettingsViewModel(Parts parts, QObject* parent = nullptr);

    // The view model made for `engine`; an inert one when start-up made none.
    static SettingsViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // Reads the settings and texts again and announces what changed (a
    // new language changes the subtitles).
    void refresh() { changes_.notify(); }

    bool desktop() const { return parts_.desktop; }
    QString intervalText() const;
    QString transitionText() const;
    bool slideshowLoop() const { return state().slideshowLoop; }
    bool slideshowShuffle() const { return state().slideshowShuffle; }
    bool slideshowFullscreen() const { return state().slideshowFullscreen; }
    bool slideshowAutoplay() const { return state().slideshowAutoplay; }
    bool saveToRecent() const { return state().saveToRecent; }
    QString recentMaxEntriesText() const { return QString::number(state().recentMaxEntries); }
    bool canClearUnpinned() const { return hasUnpinned_; }
    QString deviceName() const { return state().deviceName; }
    QString portText() const { return QString::number(state().port); }
    bool hideUnpaired() const { return state().hideUnpaired; }
    bool blockUnpaired() const { return state().blockUnpaired; }
    QString languageText() const;
    QString themeMode() const { return themeModeName(state().themeMode); }
    QString themeText() const;
    QColor accentColor() const;
    QString accentText() const;
    bool autostart() const { return state().autostart; }
    bool closeToTray() const { return state().closeToTray; }

    // The watched inputs.
    void setServerRunning(bool running) { serverRunning_ = running; }
    void setHasUnpinnedAlbums(bool any);
    // Whether the page is shown; handlers that continue after a wait check it.
    Q_INVOKABLE void setPageShown(bool shown) { pageShown_ = shown; }

    // A switch row by its setting's name ("slideshowLoop", "saveToRecent",
    // "hideUnpaired", …); the setter is not awaited.
    Q_INVOKABLE void setSwitch(const QString& name, bool on);
    Q_INVOKABLE void editInterval();
    Q_INVOKABLE void editTransition();
    Q_INVOKABLE void editRecentLimit();
    Q_INVOKABLE void clearUnpinnedAlbums();
    Q_INVOKABLE void editDeviceName();
    Q_INVOKABLE void openPortDiscovery();
    Q_INVOKABLE void openLanguage();
    Q_INVOKABLE void openAccentColor();
    // "light", "system" or "dark"; anything else is ignored.
    Q_INVOKABLE void chooseThemeMode(const QString& mode);
    Q_INVOKABLE void cycleThemeMode();
    Q_INVOKABLE void setAutostartOn(bool on);
    Q_INVOKABLE void sendFeedback();
    Q_INVOKABLE void openHomepage();

    QCoro::Task<> editRecentLimitTask();
    QCoro::Task<> clearUnpinnedAlbumsTask();
    QCoro::Task<> editDeviceNameTask();
    QCoro::Task<> openPortDiscoveryTask();
    QCoro::Task<> chooseThemeModeTask(ThemeMode mode);
    QCoro::Task<> setAutostartTask(bool on);
    // Restarts the server (the stored alias and port unless given), then
    // discovery; an error ends it in the error snack bar.
    QCoro::Task<> restartServerWith(std::optional<int> port, std::optional<QString> alias);

  signals:
    void intervalTextChanged();
    void transitionTextChanged();
    void slideshowLoopChanged();
    void slideshowShuffleChanged();
    void slideshowFullscreenChanged();
    void slideshowAutoplayChanged();
    void saveToRecentChanged();
    void recentMaxEntriesTextChanged();
    void canClearUnpinnedChanged();
    void deviceNameChanged();
    void portTextChanged();
    void hideUnpairedChanged();
    void blockUnpairedChanged();
    void languageTextChanged();
    void themeModeChanged();
    void themeTextChanged();
    void accentColorChanged();
    void accentTextChanged();
    void autostartChanged();
    void closeToTrayChanged();

  private:
    const SettingsState& state() const;
    bool shown() const { return pageShown_; }
    void showError(const QString& text);
    QCoro::Task<> editIntervalTask();
    QCoro::Task<> editTransitionTask();
    QCoro::Task<> openLanguageTask();
    QCoro::Task<> openAccentColorTask();

    Parts parts_;
    bool serverRunning_ = false;
    bool hasUnpinned_ = false;
    bool pageShown_ = true;
    PropertyChanges changes_{this};
};

}  // namespace vf
