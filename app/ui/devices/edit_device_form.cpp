#include "app/ui/devices/edit_device_form.h"

#include "app/base/log_text.h"

namespace vf {

EditDeviceForm::EditDeviceForm(QObject* parent) : QObject(parent) {
    changes_.track();
}

void EditDeviceForm::setDevice(const FavoriteDevice& device) {
    device_ = device;
    allowStartShow_ = device.allowStartShow;
    allowControlShow_ = device.allowControlShow;
    hideDevice_ = device.hideDevice;
    name_ = shownPeerText(device.displayName());
    fieldText_ = name_;
    customName_ = device.editedAlias.has_value();
    editing_ = false;
    changes_.notify();
}

void EditDeviceForm::setDeviceValue(const QVariant& value) {
    if (value.canConvert<FavoriteDevice>()) {
        setDevice(value.value<FavoriteDevice>());
    }
}

void EditDeviceForm::setFieldText(const QString& text) {
    if (fieldText_ != text) {
        fieldText_ = text;
        changes_.notify();
    }
}

void EditDeviceForm::setFlags(bool allowStartShow, bool allowControlShow, bool hideDevice) {
    allowStartShow_ = allowStartShow;
    allowControlShow_ = allowControlShow;
    hideDevice_ = hideDevice;
    changes_.notify();
}

void EditDeviceForm::setAllowStartShow(bool allow) {
    setFlags(allow, allowControlShow_, hideDevice_);
}

void EditDeviceForm::setAllowControlShow(bool allow) {
    setFlags(allowStartShow_, allow, hideDevice_);
}

void EditDeviceForm::setHideDevice(bool hide) {
    setFlags(allowStartShow_, allowControlShow_, hide);
}

void EditDeviceForm::startNameEdit() {
    editing_ = true;
    fieldText_ = name_;
    changes_.notify();
}

void EditDeviceForm::takeFieldName(QString& name, bool& custom) const {
    custom = !fieldText_.trimmed().isEmpty();
    name = custom ? fieldText_ : shownPeerText(device_.alias);
}

void EditDeviceForm::finishNameEdit() {
    takeFieldName(name_, customName_);
    if (!customName_) {
        fieldText_ = shownPeerText(device_.alias);
    }
    editing_ = false;
    changes_.notify();
}

FavoriteDevice EditDeviceForm::editedCopy() const {
    QString name = name_;
    bool custom = customName_;
    if (editing_) {
        takeFieldName(name, custom);
    }
    FavoriteDevice copy = device_;
    copy.editedAlias = custom ? std::optional<QString>(name) : std::nullopt;
    copy.allowStartShow = allowStartShow_;
    copy.allowControlShow = allowControlShow_;
    copy.hideDevice = hideDevice_;
    return copy;
}

}  // namespace vf
