#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include "app/net/peers/favorite_device.h"
#include "app/ui/components/property_changes.h"

namespace vf {

// The edit-device dialog's state (`EditDeviceForm` in QML): the name shown
// in its title row, whether it is a custom name, the name field while it
// is open and the three flags. It edits a copy only; `save` hands it back.
class EditDeviceForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The FavoriteDevice to edit, as an opaque value; setting it starts over.
    Q_PROPERTY(QVariant device READ deviceValue WRITE setDeviceValue NOTIFY deviceChanged)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged)
    Q_PROPERTY(QString fieldText READ fieldText WRITE setFieldText NOTIFY fieldTextChanged)
    Q_PROPERTY(bool allowStartShow READ allowStartShow WRITE setAllowStartShow NOTIFY
                   allowStartShowChanged)
    Q_PROPERTY(bool allowControlShow READ allowControlShow WRITE setAllowControlShow NOTIFY
                   allowControlShowChanged)
    Q_PROPERTY(bool hideDevice READ hideDevice WRITE setHideDevice NOTIFY hideDeviceChanged)
  public:
    explicit EditDeviceForm(QObject* parent = nullptr);

    void setDevice(const FavoriteDevice& device);
    QVariant deviceValue() const { return QVariant::fromValue(device_); }
    void setDeviceValue(const QVariant& value);

    const QString& name() const { return name_; }
    bool customName() const { return customName_; }
    bool editing() const { return editing_; }
    const QString& fieldText() const { return fieldText_; }
    void setFieldText(const QString& text);
    bool allowStartShow() const { return allowStartShow_; }
    void setAllowStartShow(bool allow);
    bool allowControlShow() const { return allowControlShow_; }
    void setAllowControlShow(bool allow);
    bool hideDevice() const { return hideDevice_; }
    void setHideDevice(bool hide);
    void setFlags(bool allowStartShow, bool allowControlShow, bool hideDevice);

    // The title row becomes the name field, holding the current name.
    Q_INVOKABLE void startNameEdit();
    // A custom name only when the field's text, trimmed, is not empty, kept
    // as typed; otherwise the device's own alias, also back in the field.
    Q_INVOKABLE void finishNameEdit();
    // The edited copy (an open name field is taken as it is). The id,
    // addresses, alias, type, model and pairId are the device's.
    FavoriteDevice editedCopy() const;
    Q_INVOKABLE QVariant save() const { return QVariant::fromValue(editedCopy()); }

  signals:
    void deviceChanged();
    void nameChanged();
    void editingChanged();
    void fieldTextChanged();
    void allowStartShowChanged();
    void allowControlShowChanged();
    void hideDeviceChanged();

  private:
    // Steps 1 and 2 of finishing an edit: which name the field's text gives.
    void takeFieldName(QString& name, bool& custom) const;

    FavoriteDevice device_;
    QString name_;
    QString fieldText_;
    bool customName_ = false;
    bool editing_ = false;
    bool allowStartShow_ = true;
    bool allowControlShow_ = true;
    bool hideDevice_ = false;
    PropertyChanges changes_{this};
};

}  // namespace vf
