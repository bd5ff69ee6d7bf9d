#pragma once

#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

namespace vf::test {

// Shown: the item and every item it lies in visible and not faded out, and
// its box at least partly inside the window.
bool shownInWindow(const QQuickItem* item, const QQuickWindow& window);
// Whether the item is the container or lies in it.
bool inside(const QQuickItem* item, const QQuickItem* container);
// The item for a message: its object name (or class) and its text.
QString nameOf(const QQuickItem* item);
QStringList namesOf(const QList<QQuickItem*>& items);

// One round of Tab (or Shift+Tab) from the focus the window has: the stops
// until the first comes back, at most `limit`. A stop outside `topmost`, a
// stop that is not shown, a focus lost or a round that does not close is a
// fault, told in `fault` (empty when none); the walk ends there.
struct FocusRound {
    QList<QQuickItem*> stops;
    QString fault;
};
FocusRound tabRound(QQuickWindow& window, const QQuickItem* topmost, bool backwards = false,
                    int limit = 80);

// Presses Tab until `target` has the focus, at most `limit` times.
bool tabTo(QQuickWindow& window, const QQuickItem* target, int limit = 80);

}  // namespace vf::test
