#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QQmlEngine>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QCoroTask>

#include "app/base/network_log.h"
#include "app/settings/settings_state.h"
#include "app/ui/components/property_changes.h"

namespace vf {

class AppScreens;
class NetworkLogNotifier;
class SettingsNotifier;

// One display as the info tab lists it.
struct DisplayDescription {
    int id = 0;
    QString name;
    QSize size;
    QPoint visiblePosition;
    QSize visibleSize;
    double scaleFactor = 1;

    friend bool operator==(const DisplayDescription&, const DisplayDescription&) = default;
};

// A list of name-value pairs in the map text form: "{a: 1, b: x}".
QString keyValueText(const QList<std::pair<QString, QString>>& fields);
QString displayText(const DisplayDescription& display);

// "[HH:mm:ss] " (hours 0 to 23); the line is this prefix and the text.
QString logLinePrefix(const LogEntry& entry);
QString formatLogLine(const LogEntry& entry);
// Every entry's line, oldest first, joined by single line breaks.
QString networkLogText(const NetworkLog& log);
// The settings' text form with its type name and parentheses replaced by
// braces: "{deviceName: …, …}".
QString settingsSummaryText(const SettingsState& state);

// The facts the info tab shows, in its order.
struct NetworkInfo {
    QString deviceName;
    QStringList localIps;
    int port = 0;
    QString osText;  // system, version and locale, one per line
    QString commandLine;
    std::optional<QString> systemInfo;  // none until it arrived
    QString displays;
    QString settings;
};

// The info's labelled rows: (label key, value) in order.
QList<std::pair<QString, QString>> networkInfoRows(const NetworkInfo& info);
// The text that Copy puts on the clipboard: each label, a line break and
// its value, the rows apart by an empty line, no line break at the end.
QString networkInfoText(const NetworkInfo& info);
// The command-line row: the program's path, then the arguments joined by
// single spaces.
QString commandLineText(const QString& program, const QStringList& arguments);

// The network log and info page (`NetworkLogPage`): the log lines
// live, the info rows, Copy, Clear and the settings reset. Start-up makes
// one per engine, as a child of the engine.
class NetworkLogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList lines READ lines NOTIFY linesChanged)
    Q_PROPERTY(bool logEmpty READ logEmpty NOTIFY logEmptyChanged)
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY infoRowsChanged)
  public:
    struct Parts {
        std::shared_ptr<SettingsNotifier> settings;
        std::shared_ptr<NetworkLogNotifier> log;
        std::shared_ptr<AppScreens> screens;
        std::function<QStringList()> localIps;
        // The running program's resolved path and its arguments.
        std::function<QString()> programPath;
        std::function<QStringList()> arguments;
        // "Linux", the distribution and its version, the locale's name.
        std::function<QString()> osText;
        // The device-information record as key-value text; throws on failure.
        std::function<QCoro::Task<QString>()> systemInfo;
        // The displays on a desktop; none elsewhere. Throws on failure.
        std::function<QCoro::Task<std::optional<QList<DisplayDescription>>>()> displays;
        // The view's size, pixel ratio and insets as text; none when the
        // page has no view.
        std::function<std::optional<QString>()> mediaText;
        std::function<void(QString)> copyToClipboard;
        // Empties the whole settings store, in memory and on disk; what the
        // running application holds stays until the next start.
        std::function<QCoro::Task<>()> clearSettingsStore;
    };

    explicit NetworkLogViewModel(Parts parts, QObject* parent = nullptr);
    static NetworkLogViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // Reads the log, the network state and the texts again and announces
    // what changed.
    void refresh() { changes_.notify(); }

    // Each entry as {prefix, text}.
    QVariantList lines() const;
    bool logEmpty() const;
    // Each row as {label, value}.
    QVariantList infoRows() const;

    // The page opened (the device record and displays are asked for again)
    // or closed (waiting actions then show nothing and reset nothing).
    Q_INVOKABLE void setPageShown(bool shown);
    Q_INVOKABLE void copyNetworkLog();
    Q_INVOKABLE void clearNetworkLog();
    Q_INVOKABLE void copyNetworkInfo();
    Q_INVOKABLE void confirmResetSettings();

    QCoro::Task<> copyNetworkInfoTask();
    QCoro::Task<> confirmResetSettingsTask();
    // The info as shown now.
    NetworkInfo currentInfo() const;

  signals:
    void linesChanged();
    void logEmptyChanged();
    void infoRowsChanged();

  private:
    QCoro::Task<> refreshInfo();
    void copied(const QString& text);

    Parts parts_;
    bool pageShown_ = false;
    std::optional<QString> systemInfo_;
    std::optional<QString> displays_;
    PropertyChanges changes_{this};
};

}  // namespace vf
