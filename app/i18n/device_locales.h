#pragma once

#include <QList>
#include <QLocale>
#include <QObject>
#include <QStringList>

namespace vf {

// The user's preferred locales, most preferred first, and the notice that
// they changed.
class DeviceLocaleSource : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    virtual QList<QLocale> preferredLocales() const = 0;

  signals:
    void preferredLocalesChanged();
};

// The platform locales of language tags, in order ("de-DE", "zh_TW", "in").
// The platform maps old codes to their current ones and adds likely scripts.
QList<QLocale> localesFromTags(const QStringList& tags);

// The system's list, QLocale::system().uiLanguages(). Qt on Linux sends no
// notice when it changes, so this source never reports a change.
class SystemDeviceLocales final : public DeviceLocaleSource {
    Q_OBJECT
  public:
    using DeviceLocaleSource::DeviceLocaleSource;
    QList<QLocale> preferredLocales() const override;
};

// A list given by its owner, for tests: setTags reports a change.
class FixedDeviceLocales final : public DeviceLocaleSource {
    Q_OBJECT
  public:
    explicit FixedDeviceLocales(QStringList tags = {}, QObject* parent = nullptr)
        : DeviceLocaleSource(parent), tags_(std::move(tags)) {}
    QList<QLocale> preferredLocales() const override { return localesFromTags(tags_); }
    void setTags(const QStringList& tags);

  private:
    QStringList tags_;
};

}  // namespace vf
