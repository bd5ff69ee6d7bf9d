#pragma once

#include <QObject>
#include <QQmlEngine>

#include <QQuickItem>

namespace vf {

// The parts of a view under system bars and display cut-outs, in logical
// pixels, independent of an open keyboard.
struct ViewPadding {
    Q_GADGET
    QML_VALUE_TYPE(viewPadding)
    Q_PROPERTY(qreal left MEMBER left)
    Q_PROPERTY(qreal top MEMBER top)
    Q_PROPERTY(qreal right MEMBER right)
    Q_PROPERTY(qreal bottom MEMBER bottom)
  public:
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;

    friend bool operator==(const ViewPadding&, const ViewPadding&) = default;
};

// The view padding of the window showing the item. A desktop window has
// its frame and the system's bars outside it, so nothing of it is covered.
ViewPadding safeAreaPaddingOf(const QQuickItem* item);

// `SafeArea.paddingOf(item)` in QML.
class SafeArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
  public:
    using QObject::QObject;

    Q_INVOKABLE vf::ViewPadding paddingOf(QQuickItem* item) const {
        return safeAreaPaddingOf(item);
    }
};

}  // namespace vf
