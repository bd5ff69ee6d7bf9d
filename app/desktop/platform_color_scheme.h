#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QVariant>

namespace vf {

// The desktop's light or dark mode, which the theme mode `system` follows.
// `changed` is emitted whenever `isDark` changes.
class PlatformColorScheme : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    bool isDark() const { return dark_; }

  signals:
    void changed();

  protected:
    void setDark(bool dark);

  private:
    bool dark_ = false;
};

// Whether a value of the portal's `org.freedesktop.appearance`
// `color-scheme` setting means dark: 1 is dark, anything else light. The
// value may arrive wrapped in one or more D-Bus variants.
bool colorSchemeValueIsDark(const QVariant& value);

// The colour scheme of the desktop portal (org.freedesktop.portal.Settings
// on the session bus): read once, without waiting, then followed through
// its SettingChanged signal. Without a session bus or a portal it stays
// light.
class PortalColorScheme : public PlatformColorScheme {
    Q_OBJECT
  public:
    explicit PortalColorScheme(QObject* parent = nullptr);

  private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

}  // namespace vf
