#include "app/ui/components/property_changes.h"

#include <QObject>
#include <QPointer>
#include <algorithm>

namespace vf {

namespace {

bool hasOwnSignal(const QMetaProperty& property) {
    const QMetaMethod signal = property.notifySignal();
    return signal.isValid() && signal.parameterCount() == 0 &&
           signal.name() == QByteArray(property.name()) + "Changed";
}

}  // namespace

void PropertyChanges::track() {
    entries_.clear();
    const QMetaObject* meta = owner_->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (hasOwnSignal(property)) {
            entries_.push_back({property, property.notifySignal(), property.read(owner_)});
        }
    }
    tracked_ = true;
}

void PropertyChanges::notify() {
    announce([](const QMetaProperty&) { return true; });
}

void PropertyChanges::notify(std::initializer_list<const char*> names) {
    announce([names](const QMetaProperty& property) {
        return std::any_of(names.begin(), names.end(), [&property](const char* name) {
            return qstrcmp(property.name(), name) == 0;
        });
    });
}

void PropertyChanges::announce(const std::function<bool(const QMetaProperty&)>& read) {
    if (!tracked_) {
        // Nothing was taken before: every property counts as changed.
        track();
        for (Entry& entry : entries_) {
            entry.value = QVariant();
        }
    }
    // Every value is taken before any signal goes out, so a handler that
    // changes the model again compares against what it has seen.
    std::vector<QMetaMethod> changed;
    for (Entry& entry : entries_) {
        if (!read(entry.property)) {
            continue;
        }
        QVariant value = entry.property.read(owner_);
        if (value != entry.value) {
            entry.value = std::move(value);
            changed.push_back(entry.signal);
        }
    }
    const QPointer<QObject> owner(owner_);
    for (const QMetaMethod& signal : changed) {
        if (!owner) {
            return;  // a handler deleted the model
        }
        signal.invoke(owner_, Qt::DirectConnection);
    }
}

}  // namespace vf
