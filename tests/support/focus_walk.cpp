#include "tests/support/focus_walk.h"

#include <QTest>

namespace vf::test {

bool shownInWindow(const QQuickItem* item, const QQuickWindow& window) {
    for (const QQuickItem* it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() < 0.01) {
            return false;
        }
    }
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return box.intersects(QRectF(QPointF(0, 0), QSizeF(window.size())));
}

bool inside(const QQuickItem* item, const QQuickItem* container) {
    for (const QQuickItem* it = item; it; it = it->parentItem()) {
        if (it == container) {
            return true;
        }
    }
    return false;
}

QString nameOf(const QQuickItem* item) {
    if (!item) {
        return QStringLiteral("nothing");
    }
    const QString name = item->objectName().isEmpty()
                             ? QString::fromLatin1(item->metaObject()->className())
                             : item->objectName();
    const QString text = item->property("text").toString();
    return text.isEmpty() ? name : name + QStringLiteral(" \"") + text + QStringLiteral("\"");
}

QStringList namesOf(const QList<QQuickItem*>& items) {
    QStringList names;
    for (const QQuickItem* item : items) {
        names << nameOf(item);
    }
    return names;
}

FocusRound tabRound(QQuickWindow& window, const QQuickItem* topmost, bool backwards, int limit) {
    FocusRound round;
    for (int i = 0; i < limit; ++i) {
        if (backwards) {
            QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            QTest::keyClick(&window, Qt::Key_Tab);
        }
        QQuickItem* focus = window.activeFocusItem();
        const QString at = QString::number(round.stops.size());
        if (!focus || focus == window.contentItem()) {
            round.fault = QStringLiteral("the focus went nowhere after stop ") + at;
            return round;
        }
        if (!round.stops.isEmpty() && focus == round.stops.first()) {
            return round;
        }
        if (!inside(focus, topmost)) {
            round.fault = QStringLiteral("stop ") + at + QStringLiteral(" is ") + nameOf(focus) +
                          QStringLiteral(", outside the topmost page or dialog");
            return round;
        }
        if (!shownInWindow(focus, window)) {
            round.fault = QStringLiteral("stop ") + at + QStringLiteral(" is ") + nameOf(focus) +
                          QStringLiteral(", which is not shown");
            return round;
        }
        if (round.stops.contains(focus)) {
            round.fault = QStringLiteral("the focus came back to ") + nameOf(focus) +
                          QStringLiteral(" before the first stop");
            return round;
        }
        round.stops << focus;
    }
    round.fault =
        QStringLiteral("no round in ") + QString::number(limit) + QStringLiteral(" stops");
    return round;
}

bool tabTo(QQuickWindow& window, const QQuickItem* target, int limit) {
    for (int i = 0; i < limit && window.activeFocusItem() != target; ++i) {
        QTest::keyClick(&window, Qt::Key_Tab);
    }
    return window.activeFocusItem() == target;
}

}  // namespace vf::test
