#include <QImage>
#include <QTest>

#include "app/gallery/renditions/gallery_preview.h"
#include "app/ui/slideshow/qml_slide_view.h"
#include "app/ui/slideshow/slide_element.h"
#include "app/ui/slideshow/slide_picture_store.h"
#include "app/ui/slideshow/slideshow_services.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// How the picture's decode ends.
enum class Decode { kept, storeCleared, noPicture };

// A slide element whose precache the test calls.
class Element : public SlideElement {
  public:
    using SlideElement::Precached;

    explicit Element(SlideshowServices* services) : SlideElement(nullptr) {
        view_ = std::make_shared<QmlSlideView>(this, services);
    }
    void componentComplete() override {}

    QCoro::Task<Precached> precache(GalleryPreview preview) {
        return precacheNewest(std::move(preview), QSize(64, 64));
    }

  private:
    QCoro::Task<> load() override { co_return; }
};

}  // namespace

Q_DECLARE_METATYPE(Decode)

// What a slide's picture decode tells the slide, which then names the
// picture in its image's source, or not.
class TestSlideElement : public QObject {
    Q_OBJECT
  private slots:
    void precacheTellsWhatTheStoreKept_data();
    void precacheTellsWhatTheStoreKept();
};

void TestSlideElement::precacheTellsWhatTheStoreKept_data() {
    QTest::addColumn<Decode>("decode");
    QTest::addColumn<int>("expected");
    QTest::newRow("kept") << Decode::kept << static_cast<int>(Element::Precached::ready);
    // The show ended while the picture was decoded: the store kept nothing,
    // and a source naming it would have the image provider warn.
    QTest::newRow("store cleared meanwhile")
        << Decode::storeCleared << static_cast<int>(Element::Precached::stale);
    QTest::newRow("no picture") << Decode::noPicture
                                << static_cast<int>(Element::Precached::failed);
}

void TestSlideElement::precacheTellsWhatTheStoreKept() {
    QFETCH(Decode, decode);
    QFETCH(int, expected);
    auto store = std::make_shared<SlidePictureStore>();
    SlideshowServices::Parts parts;
    parts.pictures = store;
    parts.loadPreview = [store, decode](GalleryPreview) -> QCoro::Task<QImage> {
        if (decode == Decode::storeCleared) {
            store->clear();
        }
        QImage image;
        if (decode != Decode::noPicture) {
            image = QImage(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
        }
        co_return image;
    };
    SlideshowServices services(std::move(parts));
    Element element(&services);
    GalleryPreview preview;
    preview.item.path = QStringLiteral("/p/1.jpg");
    preview.edge = 1280;
    const QString key = QmlSlideView::previewKey(preview);
    const Element::Precached got = test::runTask(element.precache(preview));
    QCOMPARE(static_cast<int>(got), expected);
    QCOMPARE(store->contains(key), decode == Decode::kept);
}

QTEST_GUILESS_MAIN(TestSlideElement)
#include "tst_slide_element.moc"
