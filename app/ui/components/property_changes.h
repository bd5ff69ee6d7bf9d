#pragma once

#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <vector>

class QObject;

namespace vf {

// The values a view model's properties were last announced with. Every
// property of the model whose NOTIFY signal is its own `<name>Changed` is
// read again by `notify()`, which emits the signal of each one whose value
// differs, so a binding re-evaluates only when its input changes.
//
// The model calls `track()` once it is built and `notify()` after each
// change of its state; those signals are emitted only here, never by hand
// (nor by a MEMBER property's own write). A model that never called
// `track()` announces every property on its first `notify()`.
class PropertyChanges {
  public:
    explicit PropertyChanges(QObject* owner) : owner_(owner) {}

    // Takes the current values, announcing none.
    void track();
    // Emits the NOTIFY signal of each property whose value changed since.
    void notify();
    // The same for the named properties only: a change that can touch no
    // other property reads no other (some are costly to read).
    void notify(std::initializer_list<const char*> names);

  private:
    void announce(const std::function<bool(const QMetaProperty&)>& read);

    struct Entry {
        QMetaProperty property;
        QMetaMethod signal;
        QVariant value;
    };

    QObject* owner_;
    std::vector<Entry> entries_;
    bool tracked_ = false;
};

}  // namespace vf
