#pragma once

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QQmlEngine>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QTransform>
#include <QVariantMap>
#include <functional>
#include <memory>

#include <QCoroTask>

#include "app/library/gallery_item.h"
#include "app/ui/components/property_changes.h"

namespace vf {

class PreviewImageStore;

// The full-screen preview of the working selection. It
// works on its own copy of the items taken when it opens: changes made
// elsewhere meanwhile are not shown; its removals reach the selection
// through `removeItem`. It holds the page, the counter, the arrows' state,
// paging and swipe-to-close (both off while the page is zoomed), and the
// file information of the current photo.
class SelectionPreviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList keys READ keys NOTIFY keysChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY counterTextChanged)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY canPreviousChanged)
    Q_PROPERTY(bool canNext READ canNext NOTIFY canNextChanged)
    Q_PROPERTY(bool showArrows READ showArrows NOTIFY showArrowsChanged)
    Q_PROPERTY(bool pagingEnabled READ pagingEnabled NOTIFY pagingEnabledChanged)
    Q_PROPERTY(bool swipeDismissEnabled READ swipeDismissEnabled NOTIFY swipeDismissEnabledChanged)
    // Announced after the others: a page that opens reads them.
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(bool desktop READ desktop CONSTANT)
    Q_PROPERTY(QString infoName READ infoName NOTIFY infoNameChanged)
    Q_PROPERTY(QString infoText READ infoText NOTIFY infoTextChanged)
    Q_PROPERTY(bool infoReady READ infoReady NOTIFY infoReadyChanged)
    Q_PROPERTY(QString infoDate READ infoDate NOTIFY infoDateChanged)
  public:
    static constexpr qreal kMinScale = 0.2;
    static constexpr qreal kMaxScale = 10;

    struct Parts {
        bool desktop = true;
        // Removes the item (by key) from the working selection.
        std::function<void(GalleryItem)> removeItem;
        // The file information text of an item; never throws.
        std::function<QCoro::Task<QString>(GalleryItem)> photoInfo;
        // The items the viewer shows become known to the thumbnails.
        std::function<void(const QList<GalleryItem>&)> remember;
        // The preview picture of an item at the edge (JPEG quality 82);
        // throws or gives a null image when the photo cannot be had.
        std::function<QCoro::Task<QImage>(GalleryItem, int edge)> previewImage;
    };

    explicit SelectionPreviewModel(Parts parts, QObject* parent = nullptr);
    static SelectionPreviewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    void openAt(QList<GalleryItem> items, int index);

    bool isOpen() const { return open_; }
    int count() const { return int(items_.size()); }
    // The pages' item keys; told only when the photos change, so that the
    // pager keeps its pages while the page index moves.
    QStringList keys() const { return keys_; }
    int pageIndex() const { return pageIndex_; }
    QString counterText() const;
    bool canPrevious() const { return open_ && pageIndex_ > 0; }
    bool canNext() const { return open_ && pageIndex_ < count() - 1; }
    bool showArrows() const { return parts_.desktop && count() > 1; }
    bool pagingEnabled() const { return pagingEnabled_; }
    bool swipeDismissEnabled() const { return swipeDismissEnabled_; }
    bool desktop() const { return parts_.desktop; }
    const QList<GalleryItem>& viewerItems() const { return items_; }

    QString infoName() const { return infoName_; }
    QString infoText() const { return infoText_; }
    bool infoReady() const { return infoReady_; }
    QString infoDate() const { return infoDate_; }

    // The pager reached a page (a swipe or an animation).
    Q_INVOKABLE void setPageIndex(int index);
    // The page the arrows and keys ask for: the neighbour, none at the ends.
    Q_INVOKABLE int previousTarget() const { return canPrevious() ? pageIndex_ - 1 : -1; }
    Q_INVOKABLE int nextTarget() const { return canNext() ? pageIndex_ + 1 : -1; }
    // A page reports its scale at the end of a gesture or a zoom animation.
    Q_INVOKABLE void reportScale(qreal scale);
    // Removes the current photo; the last one closes the viewer.
    Q_INVOKABLE void removeCurrent();
    Q_INVOKABLE void close();
    // Starts reading the current photo's information for the dialog.
    Q_INVOKABLE void loadInfo();
    QCoro::Task<> loadInfoTask();
    Q_INVOKABLE QString keyAt(int index) const;
    // The display edge of the preview pictures for the screen's longer side
    // in device pixels.
    Q_INVOKABLE int previewEdge(qreal longerSidePixels) const;

    // The preview picture of a shown item, fitted within edge × edge
    // without upscaling; a null image for an unknown key.
    QCoro::Task<QImage> loadPreviewImage(QString key, int edge);
    const std::shared_ptr<PreviewImageStore>& images() const { return images_; }

    // The double tap's target: the identity when the current scale (the
    // larger axis scale) is 2 or more, else 2× about the tapped point, so
    // that the point stays under the finger (q ↦ 2q − p).
    static QTransform doubleTapTarget(const QTransform& current, QPointF tap);
    // The same for a page scaled by `scale` alone: {scale, x, y} of the
    // target as a scale about the origin followed by a translation.
    Q_INVOKABLE QVariantMap doubleTapTransform(qreal scale, qreal tapX, qreal tapY) const;

    // A page's zoom: scaled by `scale` about its origin, then moved by
    // `offset`.
    struct Zoom {
        qreal scale = 1;
        QPointF offset;

        friend bool operator==(const Zoom&, const Zoom&) = default;
    };
    // The zoom moved to `offset` and held so that, along each side, the
    // scaled photo (its painted rectangle `photo` on the unscaled page)
    // covers the page of `size` where it is longer than the page, and stays
    // inside the page where it is shorter: no part of the page around the
    // photo shows at an edge the photo could cover.
    static Zoom panned(Zoom zoom, QPointF offset, QSizeF size, QRectF photo);
    // The zoom after a wheel turn of `angleDelta` (eighths of a degree;
    // 120 a notch, each notch about ×1.19) with the pointer at `pointer`,
    // which stays on the same point of the photo; the scale within
    // kMinScale..kMaxScale, the offset then held as `panned` holds it.
    static Zoom wheelZoomed(Zoom zoom, QPointF pointer, qreal angleDelta, QSizeF size,
                            QRectF photo);
    // The same for QML: {scale, x, y}; `photo` is the photo's painted
    // rectangle on the unscaled page.
    Q_INVOKABLE QVariantMap panTransform(qreal scale, qreal x, qreal y, qreal width, qreal height,
                                         QRectF photo) const;
    Q_INVOKABLE QVariantMap wheelZoomTransform(qreal scale, qreal x, qreal y, qreal pointerX,
                                               qreal pointerY, qreal angleDelta, qreal width,
                                               qreal height, QRectF photo) const;

  signals:
    void openChanged();
    void countChanged();
    void pageIndexChanged();
    void counterTextChanged();
    void canPreviousChanged();
    void canNextChanged();
    void showArrowsChanged();
    void pagingEnabledChanged();
    void swipeDismissEnabledChanged();
    void keysChanged();
    void infoNameChanged();
    void infoTextChanged();
    void infoReadyChanged();
    void infoDateChanged();
    // After a removal the pager jumps to the page without animation.
    void jumpRequested(int index);

  private:
    void publishChange();
    // The keys of the items, told when they differ.
    void updateKeys();

    Parts parts_;
    std::shared_ptr<PreviewImageStore> images_;
    bool publishing_ = false;
    bool open_ = false;
    QList<GalleryItem> items_;
    QStringList keys_;
    int pageIndex_ = 0;
    bool pagingEnabled_ = true;
    bool swipeDismissEnabled_ = true;
    qint64 infoGeneration_ = 0;
    QString infoName_;
    QString infoText_;
    bool infoReady_ = false;
    QString infoDate_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  public:
    ~SelectionPreviewModel() override { *alive_ = false; }

  private:
    PropertyChanges changes_{this};
};

}  // namespace vf
