#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/settings/settings_state.h"

namespace vf {

class AppScreens;
class SettingsNotifier;

// What the port and discovery form stores, read from its three texts.
struct PortDiscoveryValues {
    int port = kDefaultPort;
    QString multicastGroup;
    std::optional<int> multicastPort;
    std::optional<QString> scanIpRange;  // none: the stored range is removed

    friend bool operator==(const PortDiscoveryValues&, const PortDiscoveryValues&) = default;
};

// The form's texts as values: a port outside 1..65535 (or none) is the
// default port; the multicast text is the group, then after ":" an optional
// port (dropped when not a valid port; further parts ignored); an empty
// range is none. None at all when a non-empty range text is not a range.
std::optional<PortDiscoveryValues> readPortDiscoveryTexts(const QString& portText,
                                                          const QString& multicastText,
                                                          const QString& rangeText);

// The dialog's construction texts from the settings.
QString multicastTextOf(const SettingsState& state);

// The port and discovery dialog's state (its texts and switches, edited in
// the view only) and its Save. Made by the settings page for one opening of
// the dialog.
class PortDiscoveryForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    Q_PROPERTY(QString portText MEMBER portText_ NOTIFY textsChanged)
    Q_PROPERTY(QString multicastText MEMBER multicastText_ NOTIFY textsChanged)
    Q_PROPERTY(QString rangeText MEMBER rangeText_ NOTIFY textsChanged)
    Q_PROPERTY(bool multicastScan MEMBER multicastScan_ NOTIFY textsChanged)
    Q_PROPERTY(bool mdnsScan MEMBER mdnsScan_ NOTIFY textsChanged)
    Q_PROPERTY(bool fullNetScan MEMBER fullNetScan_ NOTIFY textsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
  public:
    PortDiscoveryForm(std::shared_ptr<SettingsNotifier> settings,
                      std::shared_ptr<AppScreens> screens, QObject* parent = nullptr);

    bool saving() const { return saving_; }
    // The dialog went (closed or dismissed): a Save under way finishes its
    // writes but closes nothing.
    Q_INVOKABLE void dialogClosed() { dialogShown_ = false; }

    // Saves unless a save runs: an invalid range shows "Invalid IP range"
    // and stores nothing; otherwise the seven setters start in order and,
    // once all have ended, `saved` carries the port.
    Q_INVOKABLE void save();
    QCoro::Task<> saveTask();

  signals:
    void textsChanged();
    void savingChanged();
    void saved(int port);

  private:
    void setSaving(bool on);

    std::shared_ptr<SettingsNotifier> settings_;
    std::shared_ptr<AppScreens> screens_;
    QString portText_;
    QString multicastText_;
    QString rangeText_;
    bool multicastScan_ = true;
    bool mdnsScan_ = true;
    bool fullNetScan_ = true;
    bool saving_ = false;
    bool dialogShown_ = true;
};

}  // namespace vf
