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
    Q_PROPERTY(QString menu READ menu CONSTANT)
    Q_PROPERTY(QString settings READ settings CONSTANT)
    Q_PROPERTY(QString restartServer READ restartServer CONSTANT)
    Q_PROPERTY(QString quickOptions READ quickOptions CONSTANT)
    Q_PROPERTY(QString zoomIn READ zoomIn CONSTANT)
    Q_PROPERTY(QString zoomOut READ zoomOut CONSTANT)
    Q_PROPERTY(QString addDevice READ addDevice CONSTANT)
    Q_PROPERTY(QString showTab READ showTab CONSTANT)
    Q_PROPERTY(QString recentTab READ recentTab CONSTANT)
    Q_PROPERTY(QString devicesTab READ devicesTab CONSTANT)
    Q_PROPERTY(QString settingsTab READ settingsTab CONSTANT)
    Q_PROPERTY(QString aboutTab READ aboutTab CONSTANT)
    Q_PROPERTY(QString showTabSelected READ showTabSelected CONSTANT)
    Q_PROPERTY(QString recentTabSelected READ recentTabSelected CONSTANT)
    Q_PROPERTY(QString devicesTabSelected READ devicesTabSelected CONSTANT)
    Q_PROPERTY(QString settingsTabSelected READ settingsTabSelected CONSTANT)
    Q_PROPERTY(QString aboutTabSelected READ aboutTabSelected CONSTANT)
    Q_PROPERTY(QString slideControl READ slideControl CONSTANT)
    Q_PROPERTY(QString slideNoUploads READ slideNoUploads CONSTANT)
    Q_PROPERTY(QString slideReuse READ slideReuse CONSTANT)
    Q_PROPERTY(QString previousSlide READ previousSlide CONSTANT)
    Q_PROPERTY(QString nextSlide READ nextSlide CONSTANT)
    Q_PROPERTY(QString play READ play CONSTANT)
    Q_PROPERTY(QString pause READ pause CONSTANT)
    Q_PROPERTY(QString interval READ interval CONSTANT)
    Q_PROPERTY(QString transition READ transition CONSTANT)
    Q_PROPERTY(QString loop READ loop CONSTANT)
    Q_PROPERTY(QString shuffle READ shuffle CONSTANT)
    Q_PROPERTY(QString fullscreen READ fullscreen CONSTANT)
    Q_PROPERTY(QString fullscreenExit READ fullscreenExit CONSTANT)
    Q_PROPERTY(QString refresh READ refresh CONSTANT)
    Q_PROPERTY(QString imageError READ imageError CONSTANT)
    Q_PROPERTY(QString remoteShow READ remoteShow CONSTANT)
    Q_PROPERTY(QString decrease READ decrease CONSTANT)
    Q_PROPERTY(QString increase READ increase CONSTANT)
  public:
    explicit Icons(QObject* parent = nullptr);

    // The font's family name; empty when the font could not be loaded.
    QString family() const { return family_; }
    QString close() const { return QStringLiteral("close"); }
    QString error() const { return QStringLiteral("error"); }
    QString info() const { return QStringLiteral("info"); }
    // The home page's actions and destinations, and the welcome slides.
    QString menu() const { return QStringLiteral("menu"); }
    QString settings() const { return QStringLiteral("settings"); }
    QString restartServer() const { return QStringLiteral("sync_problem"); }
    QString quickOptions() const { return QStringLiteral("tune"); }
    QString zoomIn() const { return QStringLiteral("zoom_in"); }
    QString zoomOut() const { return QStringLiteral("zoom_out"); }
    QString addDevice() const { return QStringLiteral("add"); }
    QString showTab() const { return QStringLiteral("slideshow"); }
    QString recentTab() const { return QStringLiteral("history"); }
    QString devicesTab() const { return QStringLiteral("devices"); }
    QString settingsTab() const { return QStringLiteral("settings"); }
    QString aboutTab() const { return QStringLiteral("info_outline"); }
    // A destination's icon while it is the current one: the filled form.
    QString showTabSelected() const { return QStringLiteral("smart_display"); }
    QString recentTabSelected() const { return QStringLiteral("watch_later"); }
    QString devicesTabSelected() const { return QStringLiteral("important_devices"); }
    QString settingsTabSelected() const { return QStringLiteral("settings_applications"); }
    QString aboutTabSelected() const { return QStringLiteral("info"); }
    QString slideControl() const { return QStringLiteral("touch_app"); }
    QString slideNoUploads() const { return QStringLiteral("cloud_off"); }
    QString slideReuse() const { return QStringLiteral("auto_awesome_motion"); }
    // The controls of a running show.
    QString previousSlide() const { return QStringLiteral("skip_previous"); }
    QString nextSlide() const { return QStringLiteral("skip_next"); }
    QString play() const { return QStringLiteral("play_arrow"); }
    QString pause() const { return QStringLiteral("pause"); }
    QString interval() const { return QStringLiteral("timer"); }
    QString transition() const { return QStringLiteral("animation"); }
    QString loop() const { return QStringLiteral("repeat"); }
    QString shuffle() const { return QStringLiteral("shuffle"); }
    QString fullscreen() const { return QStringLiteral("fullscreen"); }
    QString fullscreenExit() const { return QStringLiteral("fullscreen_exit"); }
    QString refresh() const { return QStringLiteral("refresh"); }
    QString imageError() const { return QStringLiteral("broken_image"); }
    // The app bar of the remote control of a show on another device.
    QString remoteShow() const { return QStringLiteral("cast"); }
    QString decrease() const { return QStringLiteral("remove"); }
    QString increase() const { return QStringLiteral("add"); }

  private:
    QString family_;
};

// Loads the icon font into the application's font database (once) and gives
// its family name, empty when it is not installed.
QString loadIconFont();

}  // namespace vf
