#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <functional>

#include "app/ui/theme/backdrop_gradient.h"
#include "app/ui/theme/theme.h"

namespace vf {

// The backdrop gradient over a rectangle of a page: its line and its three
// stop colours, laid over the surface colour when `surface` is given (the
// stops then hold the composite, so one fill draws both).
struct BackdropFillValues {
    QLineF line;
    std::array<QColor, 3> colors;
    std::array<double, 3> stops;
};
BackdropFillValues backdropFillOf(const BackdropGradient& gradient, const QRectF& page,
                                  const QColor* surface);

// The page in the coordinates of an item of size `own` that sits at
// `offset` inside it; a page size of 0 in either direction is the item's.
QRectF backdropPageRect(const QSizeF& own, const QSizeF& page, const QPointF& offset);

// Points `held` at `theme` for `owner` and calls `redraw` now and on each
// change of the theme's colours or direction; false (and nothing done)
// when it already pointed there.
bool followBackdropTheme(QObject* owner, QPointer<Theme>& held, Theme* theme,
                         const std::function<void()>& redraw);

// `top` drawn over `bottom` (source over).
QColor colorOver(const QColor& top, const QColor& bottom);

// The numbers a QML shape needs to draw the page backdrop of the theme
// (`BackdropFill` in QML; BackdropGradient.qml draws with it): the shape
// of `size` sits at `offset` inside a page of `pageSize` (the shape's own
// size where 0), so a bar or a panel continues the gradient of the page
// behind it. A shape draws the gradient straight
// into the window, where a painted item would keep a picture of its size.
class BackdropFill : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vf::Theme* theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(QSizeF size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QSizeF pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged)
    Q_PROPERTY(QPointF offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(bool fillSurface READ fillSurface WRITE setFillSurface NOTIFY fillSurfaceChanged)
    Q_PROPERTY(QPointF start READ start NOTIFY lineChanged)
    Q_PROPERTY(QPointF end READ end NOTIFY lineChanged)
    Q_PROPERTY(QColor color0 READ color0 NOTIFY colorsChanged)
    Q_PROPERTY(QColor color1 READ color1 NOTIFY colorsChanged)
    Q_PROPERTY(QColor color2 READ color2 NOTIFY colorsChanged)
    Q_PROPERTY(qreal middleStop READ middleStop CONSTANT)
  public:
    explicit BackdropFill(QObject* parent = nullptr);

    Theme* theme() const { return theme_; }
    void setTheme(Theme* theme);
    QSizeF size() const { return size_; }
    void setSize(const QSizeF& size);
    QSizeF pageSize() const { return pageSize_; }
    void setPageSize(const QSizeF& size);
    QPointF offset() const { return offset_; }
    void setOffset(const QPointF& offset);
    bool fillSurface() const { return fillSurface_; }
    void setFillSurface(bool fill);

    QPointF start() const { return values_.line.p1(); }
    QPointF end() const { return values_.line.p2(); }
    QColor color0() const { return values_.colors[0]; }
    QColor color1() const { return values_.colors[1]; }
    QColor color2() const { return values_.colors[2]; }
    qreal middleStop() const { return BackdropGradient{}.stops[1]; }

  signals:
    void themeChanged();
    void sizeChanged();
    void pageSizeChanged();
    void offsetChanged();
    void fillSurfaceChanged();
    void lineChanged();
    void colorsChanged();

  private:
    void update();

    QPointer<Theme> theme_;
    QSizeF size_;
    QSizeF pageSize_;
    QPointF offset_;
    bool fillSurface_ = false;
    BackdropFillValues values_{};
};

}  // namespace vf
