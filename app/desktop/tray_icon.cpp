#include "app/desktop/tray_icon.h"

#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "build_constants.h"

namespace vf {

SystemTrayIcon::SystemTrayIcon(QObject* parent) : TrayIcon(parent) {}

SystemTrayIcon::~SystemTrayIcon() {
    remove();
}

bool SystemTrayIcon::hostAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayIcon::install(const QString& iconPath, const QList<TrayMenuItem>& menu,
                             const QString& tooltip) {
    remove();
    if (!QFile::exists(iconPath)) {
        throw std::runtime_error("Tray icon asset missing: " + iconPath.toStdString());
    }
    // The icon theme's copy of the installed icon, else the bundled file.
    auto icon = std::make_unique<QSystemTrayIcon>(
        QIcon::fromTheme(QStringLiteral(VF_DESKTOP_ID), QIcon(iconPath)));
    auto contextMenu = std::make_unique<QMenu>();
    for (const TrayMenuItem& item : menu) {
        const QString key = item.key;
        QAction* action = contextMenu->addAction(item.label);
        connect(action, &QAction::triggered, this, [this, key] { emit menuItemChosen(key); });
    }
    icon->setContextMenu(contextMenu.get());
    icon->setToolTip(tooltip);
    connect(icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    emit clicked();
                } else if (reason == QSystemTrayIcon::Context) {
                    emit rightClicked();
                }
            });
    icon->show();
    icon_ = std::move(icon);
    menu_ = std::move(contextMenu);
}

void SystemTrayIcon::remove() {
    if (icon_) {
        icon_->hide();
        icon_.reset();
    }
    menu_.reset();
}

}  // namespace vf
