#pragma once

#include <QObject>
#include <QQmlEngine>
#include <optional>

#include "app/ui/components/property_changes.h"

namespace vf {

// One thumbnail of the strip is this wide, followed by this gap.
inline constexpr double kStripThumbnailWidth = 120;
inline constexpr double kStripThumbnailStep = 128;
// A move farther than this many viewport widths jumps instead of animating.
inline constexpr double kStripJumpViewports = 2;

// The space added at both ends of the strip's row so that thumbnails that
// all fit are centred: max(0, (W − start − end − n × 128) / 2).
double stripEdgeSpace(double width, double startInset, double endInset, int itemCount);

// Where the strip scrolls so that the current thumbnail and the one in the
// direction of travel are visible, with the insets.
struct StripScroll {
    Q_GADGET
    QML_VALUE_TYPE(stripScroll)
    Q_PROPERTY(bool move MEMBER move)
    Q_PROPERTY(double target MEMBER target)
    Q_PROPERTY(bool animate MEMBER animate)
  public:
    bool move = false;
    double target = 0;
    bool animate = false;
    friend bool operator==(const StripScroll&, const StripScroll&) = default;
};

struct StripViewport {
    double width = 0;      // V
    double offset = 0;     // P
    double maxOffset = 0;  // the end of the scroll range
    double startInset = 0;
    double endInset = 0;
};

StripScroll stripScrollIntoView(std::optional<int> previous, int current, int itemCount,
                                const StripViewport& viewport);

// The strip's remembered layout (`ThumbnailStripLogic`): a new position,
// order or width asks for a scroll after the frame; the previous position
// counts only while the order is the same.
class ThumbnailStripLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int itemCount READ itemCount WRITE setItemCount NOTIFY itemCountChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY
                   availableWidthChanged)
    Q_PROPERTY(double startInset READ startInset WRITE setStartInset NOTIFY startInsetChanged)
    Q_PROPERTY(double endInset READ endInset WRITE setEndInset NOTIFY endInsetChanged)
    Q_PROPERTY(double edgeSpace READ edgeSpace NOTIFY edgeSpaceChanged)
  public:
    explicit ThumbnailStripLogic(QObject* parent = nullptr);

    int itemCount() const { return itemCount_; }
    void setItemCount(int count);
    double availableWidth() const { return width_; }
    void setAvailableWidth(double width);
    double startInset() const { return startInset_; }
    void setStartInset(double inset);
    double endInset() const { return endInset_; }
    void setEndInset(double inset);
    double edgeSpace() const;

    // Records the layout; true when a scroll into view is due after the frame.
    Q_INVOKABLE bool noteLayout(int position, qint64 orderRevision, double width);
    // The scroll that is due, for the viewport as it is now.
    Q_INVOKABLE vf::StripScroll scrollIntoView(double viewportWidth, double offset,
                                               double maxOffset) const;

  signals:
    void itemCountChanged();
    void availableWidthChanged();
    void startInsetChanged();
    void endInsetChanged();
    void edgeSpaceChanged();

  private:
    int itemCount_ = 0;
    double width_ = 0;
    double startInset_ = 0;
    double endInset_ = 0;
    std::optional<int> lastPosition_;
    std::optional<qint64> lastOrderRevision_;
    std::optional<double> lastWidth_;
    std::optional<int> previousForScroll_;
    int positionForScroll_ = 0;
    PropertyChanges changes_{this};
};

}  // namespace vf
