#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace vf {

// The icons of the screens (`Icons` in QML): the Material Icons font,
// loaded once from the system's fonts, and the ligature name of each role.
// An `AppIcon` draws one by its name.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(QString close READ close CONSTANT)
    Q_PROPERTY(QString error READ error CONSTANT)
    Q_PROPERTY(QString info READ info CONSTANT)
  public:
    explicit Icons(QObject* parent = nullptr);

    // The font's family name; empty when the font could not be loaded.
    QString family() const { return family_; }
    QString close() const { return QStringLiteral("close"); }
    QString error() const { return QStringLiteral("error"); }
    QString info() const { return QStringLiteral("info"); }

  private:
    QString family_;
};

// Loads the icon font into the application's font database (once) and gives
// its family name, empty when it is not installed.
QString loadIconFont();

}  // namespace vf
