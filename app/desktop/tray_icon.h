#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace vf {

// One entry of the tray icon's menu: its key and its label.
struct TrayMenuItem {
    QString key;
    QString label;

    friend bool operator==(const TrayMenuItem&, const TrayMenuItem&) = default;
};

// The notification-area icon as a platform service.
class TrayIcon : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Whether the desktop has a notification area to show the icon in.
    virtual bool hostAvailable() const = 0;
    // Shows the icon with its menu and tooltip, replacing what was there.
    // Throws when the icon cannot be made.
    virtual void install(const QString& iconPath, const QList<TrayMenuItem>& menu,
                         const QString& tooltip) = 0;
    virtual void remove() = 0;
    virtual bool installed() const = 0;
    // Opens the menu at the pointer (when the platform does not itself).
    virtual void popUpMenu() = 0;

  signals:
    void clicked();       // primary button pressed on the icon
    void rightClicked();  // secondary button
    void menuItemChosen(const QString& key);
};

// QSystemTrayIcon with a QMenu; the platform opens the menu itself on a
// secondary click.
class SystemTrayIcon : public TrayIcon {
    Q_OBJECT
  public:
    explicit SystemTrayIcon(QObject* parent = nullptr);
    ~SystemTrayIcon() override;

    bool hostAvailable() const override;
    void install(const QString& iconPath, const QList<TrayMenuItem>& menu,
                 const QString& tooltip) override;
    void remove() override;
    bool installed() const override { return icon_ != nullptr; }
    void popUpMenu() override {}

  private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
};

}  // namespace vf
