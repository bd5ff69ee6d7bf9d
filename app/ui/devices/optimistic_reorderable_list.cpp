#include "app/ui/devices/optimistic_reorderable_list.h"

#include "app/base/logging.h"

namespace vf {

void OptimisticReorderableList::drop(int oldIndex, int newIndex) {
    dropTask(oldIndex, newIndex);
}

QCoro::Task<> OptimisticReorderableList::dropTask(int oldIndex, int newIndex) {
    const int count = rowCount();
    if (inFlight_ || oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) {
        co_return;
    }
    setInFlight(true);
    keepCopy();
    const int finalIndex = oldIndex < newIndex ? newIndex - 1 : newIndex;
    // beginMoveRows refuses a move onto the item's own place.
    if (beginMoveRows(QModelIndex(), oldIndex, oldIndex, QModelIndex(), newIndex)) {
        moveItem(oldIndex, finalIndex);
        endMoveRows();
    }
    QPointer<OptimisticReorderableList> self(this);
    try {
        if (onReorder_) {
            co_await onReorder_(oldIndex, finalIndex);
        }
    } catch (const std::exception& e) {
        loggers::screens().fine(QStringLiteral("Reorder failed: ") + QString::fromUtf8(e.what()));
        if (self) {
            restoreCopy();
        }
    }
    if (self) {
        setInFlight(false);
    }
}

void OptimisticReorderableList::setInFlight(bool on) {
    if (inFlight_ != on) {
        inFlight_ = on;
        emit reorderInFlightChanged();
    }
}

}  // namespace vf
