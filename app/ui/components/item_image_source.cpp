#include "app/ui/components/item_image_source.h"

namespace vf {

ItemImageSource::ItemImageSource(QObject* parent) : QObject(parent) {}

ItemImageSource::~ItemImageSource() {
    *alive_ = false;
}

void ItemImageSource::setItemKey(const QString& key) {
    if (key != itemKey_) {
        itemKey_ = key;
        requestChangedRestart();
    }
}

void ItemImageSource::setRequestSize(int& size, int value) {
    if (value != size) {
        size = value;
        requestChangedRestart();
    }
}

void ItemImageSource::requestChangedRestart() {
    emit requestChanged();
    restart();
}

void ItemImageSource::componentComplete() {
    complete_ = true;
    findService(qmlEngine(this));
    restart();
}

}  // namespace vf
