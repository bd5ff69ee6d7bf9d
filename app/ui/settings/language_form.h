#pragma once

#include <QByteArray>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/i18n/app_locale.h"

namespace vf {

class AppScreens;
class SettingsNotifier;

// The name a language is listed under: its own catalog's language name once
// that catalog is loaded, else the empty text (never another name).
QString nativeLanguageName(AppLocale locale);

// The catalog asset of a stored language: "assets/i18n/en.json" for none or
// English, else "assets/i18n/<tag>.json".
QString translationAssetPath(std::optional<AppLocale> locale);
// The export's suggested file name: "<appName> (<tag>).json", "en" for none.
QString translationFileName(const QString& appName, std::optional<AppLocale> locale);

// The language dialog: its entries ("System" and the 22 languages, by their
// own names), the choice and the export of the current catalog. Made by the
// settings page for one opening of the dialog.
class LanguageForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    Q_PROPERTY(QStringList labels READ labels NOTIFY labelsChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY labelsChanged)
    Q_PROPERTY(bool canExport READ canExport CONSTANT)
  public:
    struct Parts {
        std::shared_ptr<SettingsNotifier> settings;
        std::shared_ptr<AppScreens> screens;
        bool desktop = true;
        // Loads every language's catalog (one after the other).
        std::function<QCoro::Task<>()> preloadAllLocales;
        // Makes the tray icon and its menu again; may throw.
        std::function<void()> initTray;
        // The bytes of an asset ("assets/…"), or none when it is missing.
        std::function<std::optional<QByteArray>(QString)> readAsset;
        // The platform's save dialog: the chosen path, or none.
        std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)> chooseSavePath;
        // Writes the bytes to the path, creating or replacing it; throws.
        std::function<void(QString path, QByteArray bytes)> writeFile;
        std::function<QString(AppLocale)> languageName;
    };

    explicit LanguageForm(Parts parts, QObject* parent = nullptr);

    // "System" first, then the 22 languages in their order.
    QStringList labels() const;
    // The stored language's entry: 0 for none, else its order + 1.
    int selectedIndex() const;
    bool canExport() const { return parts_.desktop; }

    // Starts loading every catalog; the labels follow once it ended.
    void preload();
    void dialogClosed() { dialogShown_ = false; }
    // The catalogs arrived: the labels are read again while the dialog shows.
    void relabel();

    // The entry at `index` (0: System): stored, the tray made again, the
    // dialog closed (`chosen`).
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void exportLanguageFile();
    QCoro::Task<> chooseLanguage(std::optional<AppLocale> locale);
    QCoro::Task<> exportLanguageFileTask();

  signals:
    void labelsChanged();
    void chosen();

  private:
    Parts parts_;
    bool dialogShown_ = true;
};

}  // namespace vf
