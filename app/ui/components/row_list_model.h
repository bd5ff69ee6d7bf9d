#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <type_traits>
#include <utility>

namespace vf {

// A list model whose rows follow a list that its owner replaces as a whole.
// A replacement changes only the rows that differ: the rows whose key is
// gone are removed, the kept ones are moved into the new order and told of
// a changed value, the new ones are inserted. A view keeps the delegates of
// the rows that stayed, and persistent indexes follow their rows, so a list
// that grows by one row makes one delegate, not all of them again.
//
// Meant for lists of at most a few hundred rows (the moves are found by a
// linear search); a list of thousands keeps resetting.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

  protected:
    // Makes `rows` equal to `next`, with the row signals on the way. `keyOf`
    // names a row (a hashable value); when a key is not unique within one of
    // the two lists, the model is reset instead.
    template <class T, class KeyOf>
    void updateRows(QList<T>& rows, const QList<T>& next, KeyOf keyOf);

  private:
    template <class T, class Key>
    static bool uniqueKeys(const QList<T>& list, QSet<Key>& keys, auto keyOf);
};

template <class T, class Key>
bool RowListModel::uniqueKeys(const QList<T>& list, QSet<Key>& keys, auto keyOf) {
    keys.reserve(list.size());
    for (const T& item : list) {
        const qsizetype before = keys.size();
        keys.insert(keyOf(item));
        if (keys.size() == before) {
            return false;
        }
    }
    return true;
}

template <class T, class KeyOf>
void RowListModel::updateRows(QList<T>& rows, const QList<T>& next, KeyOf keyOf) {
    using Key = std::decay_t<decltype(keyOf(std::declval<const T&>()))>;
    if (rows == next) {
        return;
    }
    QSet<Key> wanted;
    QSet<Key> held;
    if (!uniqueKeys(next, wanted, keyOf) || !uniqueKeys(rows, held, keyOf)) {
        beginResetModel();
        rows = next;
        endResetModel();
        return;
    }
    // The rows that go, from the back, a run of neighbours at a time.
    for (qsizetype last = rows.size() - 1; last >= 0;) {
        if (wanted.contains(keyOf(rows.at(last)))) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !wanted.contains(keyOf(rows.at(first - 1)))) {
            --first;
        }
        beginRemoveRows(QModelIndex(), int(first), int(last));
        for (qsizetype i = first; i <= last; ++i) {
            held.remove(keyOf(rows.at(i)));
        }
        rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
    // Every row that stays is held now; each place of the new list in turn
    // gets its row by a move or an insertion, then its value.
    for (qsizetype i = 0; i < next.size(); ++i) {
        const Key key = keyOf(next.at(i));
        if (!held.contains(key)) {
            qsizetype end = i + 1;
            while (end < next.size() && !held.contains(keyOf(next.at(end)))) {
                ++end;
            }
            beginInsertRows(QModelIndex(), int(i), int(end - 1));
            for (qsizetype j = i; j < end; ++j) {
                rows.insert(j, next.at(j));
            }
            endInsertRows();
            i = end - 1;
            continue;
        }
        if (keyOf(rows.at(i)) != key) {
            qsizetype from = i + 1;
            while (keyOf(rows.at(from)) != key) {
                ++from;
            }
            beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(i));
            rows.move(from, i);
            endMoveRows();
        }
        if (!(rows.at(i) == next.at(i))) {
            rows[i] = next.at(i);
            const QModelIndex changed = index(int(i));
            emit dataChanged(changed, changed);
        }
    }
}

}  // namespace vf
