#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QUrl>

namespace vf {

// A picture drawn through a rounded clip (`RoundedImage` in QML): the
// scene graph clips items to rectangles only (and the software renderer
// has no masks), so a photo in a rounded frame is painted here with its
// corners cut, the same under every renderer. The source is an image
// provider's URL (the application's providers answer at once, on the GUI
// thread), a file or a resource. Cover crops the picture to the item and
// rounds the item's corners; fit keeps it whole, centred, and rounds the
// corners of the picture as drawn. Each corner can be left square.
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool cover MEMBER cover_ WRITE setCover NOTIFY shapeChanged)
    Q_PROPERTY(qreal radius MEMBER radius_ WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(bool topLeft MEMBER topLeft_ WRITE setTopLeft NOTIFY shapeChanged)
    Q_PROPERTY(bool topRight MEMBER topRight_ WRITE setTopRight NOTIFY shapeChanged)
    Q_PROPERTY(bool bottomLeft MEMBER bottomLeft_ WRITE setBottomLeft NOTIFY shapeChanged)
    Q_PROPERTY(bool bottomRight MEMBER bottomRight_ WRITE setBottomRight NOTIFY shapeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(qreal paintedWidth READ paintedWidth NOTIFY paintedSizeChanged)
    Q_PROPERTY(qreal paintedHeight READ paintedHeight NOTIFY paintedSizeChanged)
  public:
    enum class Status { Null, Ready, Error };
    Q_ENUM(Status)

    explicit RoundedImage(QQuickItem* parent = nullptr);

    QUrl source() const { return source_; }
    void setSource(const QUrl& source);
    void setCover(bool cover);
    void setRadius(qreal radius);
    void setTopLeft(bool on);
    void setTopRight(bool on);
    void setBottomLeft(bool on);
    void setBottomRight(bool on);
    Status status() const { return status_; }
    qreal paintedWidth() const { return painted_.width(); }
    qreal paintedHeight() const { return painted_.height(); }

    // Where the picture is drawn inside the item, and the outline it is
    // clipped to.
    QRectF pictureRect() const;
    QPainterPath clipPath() const;

    void paint(QPainter* painter) override;

  signals:
    void sourceChanged();
    void shapeChanged();
    void statusChanged();
    void paintedSizeChanged();

  protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

  private:
    void load();
    void relayout();
    template <class T>
    void setShape(T& member, T value) {
        if (member != value) {
            member = value;
            relayout();
            emit shapeChanged();
        }
    }

    QUrl source_;
    QImage image_;
    Status status_ = Status::Null;
    bool cover_ = true;
    qreal radius_ = 0;
    bool topLeft_ = true;
    bool topRight_ = true;
    bool bottomLeft_ = true;
    bool bottomRight_ = true;
    QRectF painted_;
};

}  // namespace vf
