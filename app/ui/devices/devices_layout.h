#pragma once

#include <QObject>
#include <QQmlEngine>

namespace vf {

// The devices page's sizes for a window and page width.
struct DevicesLayout {
    Q_GADGET
    QML_VALUE_TYPE(devicesLayout)
    Q_PROPERTY(bool wide MEMBER wide)
    Q_PROPERTY(bool roomy MEMBER roomy)
    Q_PROPERTY(qreal sidePadding MEMBER sidePadding)
    Q_PROPERTY(qreal verticalPadding MEMBER verticalPadding)
    Q_PROPERTY(qreal tileRadius MEMBER tileRadius)
    Q_PROPERTY(qreal cardSideMargin MEMBER cardSideMargin)
    Q_PROPERTY(qreal cardTopMargin MEMBER cardTopMargin)
    Q_PROPERTY(qreal cardBottomMargin MEMBER cardBottomMargin)
  public:
    static constexpr double kWideFrom = 700;
    static constexpr double kRoomyFrom = 500;

    bool wide = false;
    bool roomy = false;
    qreal sidePadding = 0;      // the list's, left and right
    qreal verticalPadding = 0;  // the list's, top and bottom
    qreal tileRadius = 0;
    qreal cardSideMargin = 16;  // the this-device card's
    qreal cardTopMargin = 8;
    qreal cardBottomMargin = 8;

    // Wide from a 700-wide window; roomy when wide or the page is at least
    // 500 wide: the list then has the centred column's side padding (at
    // least 16), rounded tiles, and the card only a margin below it.
    static DevicesLayout forWidths(double windowWidth, double pageWidth);

    friend bool operator==(const DevicesLayout&, const DevicesLayout&) = default;
};

}  // namespace vf
