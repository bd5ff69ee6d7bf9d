#pragma once

#include <QList>
#include <QPointer>
#include <functional>

#include <QCoroTask>

#include "app/ui/components/row_list_model.h"

namespace vf {

// A list the user reorders by dragging. It shows a working copy of the
// owner's items: a drop moves the item there at once, then the owner's
// `onReorder` stores the move; when that throws, the order from before the
// drop comes back. One reorder runs at a time: a drop while one is in
// flight is ignored, not queued.
//
// The item type lives in ReorderableItems<T>; this base holds the protocol.
class OptimisticReorderableList : public RowListModel {
    Q_OBJECT
    Q_PROPERTY(bool reorderInFlight READ reorderInFlight NOTIFY reorderInFlightChanged)
  public:
    // Receives the old index and the item's final index; returns when the
    // move is stored.
    using ReorderHandler = std::function<QCoro::Task<>(int from, int to)>;

    using RowListModel::RowListModel;

    void setReorderHandler(ReorderHandler handler) { onReorder_ = std::move(handler); }
    bool reorderInFlight() const { return inFlight_; }

    // A drop: `newIndex` counts positions before the item is taken out, as
    // a drag over the list reports it (and as beginMoveRows does).
    Q_INVOKABLE void drop(int oldIndex, int newIndex);
    QCoro::Task<> dropTask(int oldIndex, int newIndex);

  signals:
    void reorderInFlightChanged();

  protected:
    virtual void keepCopy() = 0;
    virtual void restoreCopy() = 0;
    // Moves within the working copy; `to` is the final index.
    virtual void moveItem(int from, int to) = 0;

  private:
    void setInFlight(bool on);

    ReorderHandler onReorder_;
    bool inFlight_ = false;
};

// The working copy of a list of T.
template <class T>
class ReorderableItems : public OptimisticReorderableList {
  public:
    using OptimisticReorderableList::OptimisticReorderableList;

    const QList<T>& items() const { return items_; }

    // The owner's list changed (a stored order, an edit, a removal): the
    // working copy becomes a copy of it.
    void setItems(const QList<T>& items) {
        if (items == items_) {
            return;
        }
        followItems(items_, items);
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }

  protected:
    // Makes the working copy `items` equal to `next`: by a reset here; a
    // list whose rows have keys changes only the rows that differ.
    virtual void followItems(QList<T>& items, const QList<T>& next) {
        beginResetModel();
        items = next;
        endResetModel();
    }
    void keepCopy() override { kept_ = items_; }
    void restoreCopy() override { setItems(kept_); }
    void moveItem(int from, int to) override { items_.move(from, to); }

  private:
    QList<T> items_;
    QList<T> kept_;
};

}  // namespace vf
