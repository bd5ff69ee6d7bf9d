#pragma once

#include <QFont>
#include <QMarginsF>
#include <QObject>
#include <QQmlEngine>
#include <optional>

namespace vf {

inline constexpr double kMaxContentWidth = 500;

// The centred content column of a page: its width and the insets left and
// right of it.
struct ContentInsets {
    Q_GADGET
    QML_VALUE_TYPE(contentInsets)
    Q_PROPERTY(qreal contentWidth MEMBER contentWidth)
    Q_PROPERTY(qreal left MEMBER left)
    Q_PROPERTY(qreal right MEMBER right)
  public:
    qreal contentWidth = 0;
    qreal left = 0;
    qreal right = 0;

    // From an available width and side insets: a column at most 500 wide,
    // centred in what the insets leave; an infinite or undefined width gives
    // a 500-wide column with the insets as they are.
    static ContentInsets forWidth(double width, double leftInset = 0, double rightInset = 0);

    // The padding of the column: each side at least `minimumSide`, plus
    // `extra`; top and bottom as given.
    QMarginsF padding(double extra, double top = 0, double bottom = 0,
                      double minimumSide = 0) const;

    friend bool operator==(const ContentInsets&, const ContentInsets&) = default;
};

// The size of a bottom action bar's button.
struct ActionBarMetrics {
    Q_GADGET
    QML_VALUE_TYPE(actionBarMetrics)
    Q_PROPERTY(qreal buttonHeight MEMBER buttonHeight)
    Q_PROPERTY(qreal bottomPadding MEMBER bottomPadding)
  public:
    qreal buttonHeight = 48;
    qreal bottomPadding = 16;

    // `labelHeight` is the laid-out height of a sample text in the label's
    // font: the button is that plus 32, at least 48. With the keyboard open
    // (its inset above the view padding) the bar keeps 8 below, else the
    // view padding, at least 16.
    static ActionBarMetrics forLabel(double labelHeight, double keyboardInset,
                                     double bottomViewPadding);

    friend bool operator==(const ActionBarMetrics&, const ActionBarMetrics&) = default;
};

// The layout pieces for QML (`Metrics`).
class Metrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
  public:
    using QObject::QObject;

    Q_INVOKABLE vf::ContentInsets contentInsets(qreal width, qreal leftInset = 0,
                                                qreal rightInset = 0) const;
    // For labels in `font` (the title-large size of the theme).
    Q_INVOKABLE vf::ActionBarMetrics actionBarMetrics(const QFont& font, qreal keyboardInset = 0,
                                                      qreal bottomViewPadding = 0) const;
};

}  // namespace vf
