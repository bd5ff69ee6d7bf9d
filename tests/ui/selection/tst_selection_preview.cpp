#include <QCoroSignal>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "app/i18n/app_locale.h"
#include "app/i18n/locale_settings.h"
#include "app/library/gallery_library_notifier.h"
#include "app/ui/selection/add_photos_model.h"
#include "app/ui/selection/photo_info.h"
#include "app/ui/selection/selection_preview_model.h"
#include "tests/library/library_fakes.h"
#include "tests/support/gate.h"
#include "tests/support/rendition_photos.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using vf::test::fileItem;

namespace {

QList<GalleryItem> lettered(const QString& letters) {
    QList<GalleryItem> items;
    for (QChar c : letters) {
        items << fileItem(QStringLiteral("/p/") + c);
    }
    return items;
}

struct PreviewRig {
    PreviewRig() {
        SelectionPreviewModel::Parts parts;
        parts.removeItem = [this](GalleryItem item) { removed.append(item); };
        parts.photoInfo = [](GalleryItem item) -> QCoro::Task<QString> {
            co_return QStringLiteral("info of ") + item.displayName;
        };
        preview = std::make_unique<SelectionPreviewModel>(std::move(parts));
    }
    QList<GalleryItem> removed;
    std::unique_ptr<SelectionPreviewModel> preview;
};

}  // namespace

class TestSelectionPreview : public QObject {
    Q_OBJECT
  private slots:
    void counterAndArrows_data();
    void counterAndArrows();
    void removal_data();
    void removal();
    void removingTheOnlyPhotoEmptiesTheSelection();
    void zoomSwitchesPagingAndSwipe();
    void doubleTapKeepsTheTappedPoint_data();
    void doubleTapKeepsTheTappedPoint();
    void panKeepsThePhotoOnThePage_data();
    void panKeepsThePhotoOnThePage();
    void wheelZoomKeepsThePointUnderThePointer_data();
    void wheelZoomKeepsThePointUnderThePointer();
    void keysAreToldOnlyWhenThePhotosChange();
    void infoText_data();
    void infoText();
    void infoOfARealFile();
    void infoDialogState_data();
    void infoDialogState();
    void addPhotosFlowEndsItsImport_data();
    void addPhotosFlowEndsItsImport();
};

void TestSelectionPreview::counterAndArrows_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<bool>("canPrevious");
    QTest::addColumn<bool>("canNext");
    QTest::addColumn<bool>("arrows");
    QTest::newRow("last of three") << 3 << 2 << QStringLiteral("3 / 3") << true << false << true;
    QTest::newRow("first of three") << 3 << 0 << QStringLiteral("1 / 3") << false << true << true;
    QTest::newRow("one photo: no arrows")
        << 1 << 0 << QStringLiteral("1 / 1") << false << false << false;
}

void TestSelectionPreview::counterAndArrows() {
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(QString, counter);
    QFETCH(bool, canPrevious);
    QFETCH(bool, canNext);
    QFETCH(bool, arrows);
    PreviewRig rig;
    // The counter a view reads when the opening is told is already the new one.
    QString toldCounter;
    QObject::connect(rig.preview.get(), &SelectionPreviewModel::openChanged, rig.preview.get(),
                     [&] { toldCounter = rig.preview->counterText(); });
    rig.preview->openAt(lettered(QStringLiteral("ABC").left(count)), index);
    QVERIFY(rig.preview->isOpen());
    QCOMPARE(toldCounter, counter);
    QCOMPARE(rig.preview->counterText(), counter);
    QCOMPARE(rig.preview->canPrevious(), canPrevious);
    QCOMPARE(rig.preview->canNext(), canNext);
    QCOMPARE(rig.preview->showArrows(), arrows);
    // Right at the last page (and Left at the first) goes nowhere: no wrap.
    QCOMPARE(rig.preview->nextTarget(), canNext ? index + 1 : -1);
    QCOMPARE(rig.preview->previousTarget(), canPrevious ? index - 1 : -1);
}

void TestSelectionPreview::removal_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("shown");  // the current photo afterwards
    QTest::newRow("the middle of three") << 1 << QStringLiteral("2 / 2") << QStringLiteral("C");
    QTest::newRow("the last of three") << 2 << QStringLiteral("2 / 2") << QStringLiteral("B");
    QTest::newRow("the first of three") << 0 << QStringLiteral("1 / 2") << QStringLiteral("B");
}

void TestSelectionPreview::removal() {
    QFETCH(int, index);
    QFETCH(QString, counter);
    QFETCH(QString, shown);
    PreviewRig rig;
    const QList<GalleryItem> items = lettered(QStringLiteral("ABC"));
    rig.preview->openAt(items, index);
    QSignalSpy jumps(rig.preview.get(), &SelectionPreviewModel::jumpRequested);
    // A pager rebuilding its pages reports its first page meanwhile.
    QObject::connect(rig.preview.get(), &SelectionPreviewModel::keysChanged, rig.preview.get(),
                     [&] { rig.preview->setPageIndex(0); });
    rig.preview->removeCurrent();
    QCOMPARE(rig.removed, QList<GalleryItem>{items[index]});
    QVERIFY(rig.preview->isOpen());
    QCOMPARE(rig.preview->counterText(), counter);
    QCOMPARE(rig.preview->keyAt(rig.preview->pageIndex()),
             galleryItemKey(fileItem(QStringLiteral("/p/") + shown)));
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(jumps.first().first().toInt(), rig.preview->pageIndex());
}

void TestSelectionPreview::removingTheOnlyPhotoEmptiesTheSelection() {
    test::LibraryFixture f;
    GalleryLibraryNotifier& library = f.open();
    library.setWorkingSelection(lettered(QStringLiteral("A")));
    SelectionPreviewModel::Parts parts;
    parts.removeItem = [&library](GalleryItem item) { library.removeWorkingItem(item); };
    SelectionPreviewModel preview(std::move(parts));
    preview.openAt(library.state().workingItems, 0);
    // Changes elsewhere are not shown: the viewer keeps its copy.
    library.setWorkingSelection(lettered(QStringLiteral("AB")));
    QCOMPARE(preview.count(), 1);
    QSignalSpy opened(&preview, &SelectionPreviewModel::openChanged);
    preview.removeCurrent();
    QVERIFY(!preview.isOpen());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(library.state().workingItems, lettered(QStringLiteral("B")));
}

void TestSelectionPreview::zoomSwitchesPagingAndSwipe() {
    PreviewRig rig;
    rig.preview->openAt(lettered(QStringLiteral("ABC")), 1);
    rig.preview->reportScale(2);
    QVERIFY(!rig.preview->pagingEnabled());
    QVERIFY(!rig.preview->swipeDismissEnabled());
    rig.preview->reportScale(1);
    QVERIFY(rig.preview->pagingEnabled());
    QVERIFY(rig.preview->swipeDismissEnabled());
    rig.preview->reportScale(qQNaN());
    QVERIFY(!rig.preview->pagingEnabled());
    // A page change while zoomed starts the new page at rest.
    rig.preview->setPageIndex(2);
    QVERIFY(rig.preview->pagingEnabled());
    QVERIFY(rig.preview->swipeDismissEnabled());
    QCOMPARE(rig.preview->counterText(), QStringLiteral("3 / 3"));
}

void TestSelectionPreview::doubleTapKeepsTheTappedPoint_data() {
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QPointF>("tap");
    QTest::addColumn<bool>("zoomsIn");
    QTest::newRow("at rest, centre") << 1.0 << QPointF(400, 300) << true;
    QTest::newRow("at rest, a corner") << 1.0 << QPointF(10, 590) << true;
    QTest::newRow("pinched to 1.5") << 1.5 << QPointF(120, 80) << true;
    QTest::newRow("zoomed 2x: back to rest") << 2.0 << QPointF(120, 80) << false;
    QTest::newRow("zoomed 4x: back to rest") << 4.0 << QPointF(5, 5) << false;
}

void TestSelectionPreview::doubleTapKeepsTheTappedPoint() {
    QFETCH(qreal, scale);
    QFETCH(QPointF, tap);
    QFETCH(bool, zoomsIn);
    const QTransform current = QTransform::fromScale(scale, scale);
    const QTransform target = SelectionPreviewModel::doubleTapTarget(current, tap);
    if (!zoomsIn) {
        QVERIFY(target.isIdentity());
        return;
    }
    QCOMPARE(target.m11(), 2.0);
    QCOMPARE(target.m22(), 2.0);
    QCOMPARE(target.map(tap), tap);  // the tapped point stays under the finger
    QCOMPARE(target.map(QPointF(0, 0)), -tap);
    QCOMPARE(target.map(tap + QPointF(10, 0)), tap + QPointF(20, 0));
}

void TestSelectionPreview::panKeepsThePhotoOnThePage_data() {
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QRectF>("photo");
    QTest::addColumn<QPointF>("asked");
    QTest::addColumn<QPointF>("held");
    // An 800 x 600 page; the photo filling it, or inset as the preview
    // fits it below its header and within its margins.
    const QRectF page(0, 0, 800, 600);
    const QRectF inset(40, 100, 720, 480);
    QTest::newRow("2x, inside the range")
        << 2.0 << page << QPointF(-300, -200) << QPointF(-300, -200);
    QTest::newRow("2x, past the left and top edges")
        << 2.0 << page << QPointF(50, 10) << QPointF(0, 0);
    QTest::newRow("2x, past the right and bottom edges")
        << 2.0 << page << QPointF(-900, -700) << QPointF(-800, -600);
    QTest::newRow("4x, one side out")
        << 4.0 << page << QPointF(-1000, -2000) << QPointF(-1000, -1800);
    QTest::newRow("at rest: no move") << 1.0 << page << QPointF(40, -40) << QPointF(0, 0);
    QTest::newRow("zoomed out: stays inside")
        << 0.5 << page << QPointF(500, -10) << QPointF(400, 0);
    // The inset photo's edges, not the page's, meet the page's edges.
    QTest::newRow("inset, 2x, not moved: its top-left corner covers the page's")
        << 2.0 << inset << QPointF(0, 0) << QPointF(-80, -200);
    QTest::newRow("inset, 2x, past the right and bottom edges")
        << 2.0 << inset << QPointF(-900, -700) << QPointF(-720, -560);
    QTest::newRow("inset, 2x, inside the range")
        << 2.0 << inset << QPointF(-300, -300) << QPointF(-300, -300);
    QTest::newRow("inset, at rest: no move") << 1.0 << inset << QPointF(0, 0) << QPointF(0, 0);
    // A wide photo zoomed so that only its width outgrows the page: it
    // covers the page's width and stays inside its height.
    QTest::newRow("wide photo, 1.2x, shorter than the page: stays inside")
        << 1.2 << QRectF(40, 200, 720, 200) << QPointF(0, 200) << QPointF(-48, 120);
    QTest::newRow("wide photo, 1.2x, pulled up: its top stays on the page")
        << 1.2 << QRectF(40, 200, 720, 200) << QPointF(-100, -300) << QPointF(-100, -240);
}

void TestSelectionPreview::panKeepsThePhotoOnThePage() {
    QFETCH(qreal, scale);
    QFETCH(QRectF, photo);
    QFETCH(QPointF, asked);
    QFETCH(QPointF, held);
    const QSizeF page(800, 600);
    const auto zoom = SelectionPreviewModel::panned({scale, QPointF()}, asked, page, photo);
    QCOMPARE(zoom.scale, scale);
    QCOMPARE(zoom.offset, held);
    // Where the scaled photo outgrows the page, it covers it.
    const QRectF shown(photo.topLeft() * scale + zoom.offset, photo.size() * scale);
    if (shown.width() >= page.width()) {
        QVERIFY(shown.left() <= 0 && shown.right() >= page.width());
    }
    if (shown.height() >= page.height()) {
        QVERIFY(shown.top() <= 0 && shown.bottom() >= page.height());
    }
    PreviewRig rig;
    const QVariantMap map =
        rig.preview->panTransform(scale, asked.x(), asked.y(), page.width(), page.height(), photo);
    QCOMPARE(
        QPointF(map.value(QStringLiteral("x")).toReal(), map.value(QStringLiteral("y")).toReal()),
        held);
}

void TestSelectionPreview::wheelZoomKeepsThePointUnderThePointer_data() {
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<qreal>("angleDelta");
    QTest::addColumn<QRectF>("photo");
    QTest::addColumn<qreal>("expectedScale");
    QTest::addColumn<QPointF>("expectedOffset");
    QTest::addColumn<bool>("pointerKept");
    // An 800 x 600 page, the photo filling it unless told.
    const QRectF page(0, 0, 800, 600);
    const qreal notch = 2.0 * std::pow(2.0, 0.25);
    QTest::newRow("four notches in at rest") << 1.0 << QPointF() << QPointF(200, 150) << 480.0
                                             << page << 2.0 << QPointF(-200, -150) << true;
    QTest::newRow("four notches out from 4x")
        << 4.0 << QPointF(-1200, -900) << QPointF(400, 300) << -480.0 << page << 2.0
        << QPointF(-400, -300) << true;
    QTest::newRow("one notch in, zoomed and moved")
        << 2.0 << QPointF(-300, -100) << QPointF(500, 420) << 120.0 << page << notch
        << QPointF(500 - 400 * notch, 420 - 260 * notch) << true;
    QTest::newRow("never above 10")
        << 9.0 << QPointF(-4000, -3000) << QPointF(400, 300) << 2400.0 << page << 10.0
        << QPointF(400 - 4400.0 / 9 * 10, 300 - 3300.0 / 9 * 10) << true;
    QTest::newRow("never below 0.2") << 0.3 << QPointF(280, 210) << QPointF(400, 300) << -2400.0
                                     << page << 0.2 << QPointF(320, 240) << true;
    QTest::newRow("back to rest at a corner: held on the page")
        << 2.0 << QPointF(-800, -600) << QPointF(0, 0) << -480.0 << page << 1.0 << QPointF(0, 0)
        << false;
    QTest::newRow("in at the page's corner of an inset photo: held on the photo")
        << 1.0 << QPointF() << QPointF(0, 0) << 480.0 << QRectF(40, 100, 720, 480) << 2.0
        << QPointF(-80, -200) << false;
}

void TestSelectionPreview::wheelZoomKeepsThePointUnderThePointer() {
    QFETCH(qreal, scale);
    QFETCH(QPointF, offset);
    QFETCH(QPointF, pointer);
    QFETCH(qreal, angleDelta);
    QFETCH(QRectF, photo);
    QFETCH(qreal, expectedScale);
    QFETCH(QPointF, expectedOffset);
    QFETCH(bool, pointerKept);
    const auto after = SelectionPreviewModel::wheelZoomed({scale, offset}, pointer, angleDelta,
                                                          QSizeF(800, 600), photo);
    QVERIFY(qFuzzyCompare(after.scale, expectedScale));
    QCOMPARE(after.offset, expectedOffset);
    // The point of the photo that was under the pointer.
    const QPointF under = (pointer - offset) / scale;
    QCOMPARE(under * after.scale + after.offset == pointer, pointerKept);
    PreviewRig rig;
    const QVariantMap map = rig.preview->wheelZoomTransform(
        scale, offset.x(), offset.y(), pointer.x(), pointer.y(), angleDelta, 800, 600, photo);
    QVERIFY(qFuzzyCompare(map.value(QStringLiteral("scale")).toReal(), expectedScale));
    QCOMPARE(
        QPointF(map.value(QStringLiteral("x")).toReal(), map.value(QStringLiteral("y")).toReal()),
        expectedOffset);
}

void TestSelectionPreview::keysAreToldOnlyWhenThePhotosChange() {
    PreviewRig rig;
    QSignalSpy keys(rig.preview.get(), &SelectionPreviewModel::keysChanged);
    rig.preview->openAt(lettered(QStringLiteral("ABC")), 0);
    QCOMPARE(keys.count(), 1);
    QCOMPARE(rig.preview->keys().size(), 3);
    // Paging and zooming keep the pages as they are.
    rig.preview->setPageIndex(1);
    rig.preview->reportScale(3);
    rig.preview->setPageIndex(2);
    QCOMPARE(keys.count(), 1);
    rig.preview->removeCurrent();
    QCOMPARE(keys.count(), 2);
    QCOMPARE(rig.preview->keys(), (QStringList{galleryItemKey(fileItem(QStringLiteral("/p/A"))),
                                               galleryItemKey(fileItem(QStringLiteral("/p/B")))}));
    rig.preview->close();
    QCOMPARE(keys.count(), 3);
    QVERIFY(rig.preview->keys().isEmpty());
}

void TestSelectionPreview::infoText_data() {
    QTest::addColumn<int>("width");  // 0: unknown
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("bytes");  // -1: unknown
    QTest::addColumn<QString>("text");
    QTest::newRow("both") << 4000 << 3000 << qint64(2'516'582)
                          << QStringLiteral("4000\u00D73000 (2.4 MB)");
    QTest::newRow("dimensions only") << 640 << 480 << qint64(-1) << QStringLiteral("640\u00D7480");
    QTest::newRow("size only") << 0 << 0 << qint64(512) << QStringLiteral("512 B");
    QTest::newRow("width without height") << 640 << 0 << qint64(-1) << QString();
    QTest::newRow("neither") << 0 << 0 << qint64(-1) << QString();
}

void TestSelectionPreview::infoText() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    auto known = [](int v) { return v > 0 ? std::optional<int>(v) : std::nullopt; };
    QCOMPARE(photoInfoText(known(width), known(height),
                           bytes >= 0 ? std::optional<qint64>(bytes) : std::nullopt),
             text);
}

void TestSelectionPreview::infoOfARealFile() {
    test::RenditionRig rig;
    // A 4000 × 3000 JPEG padded to 2,516,582 bytes (readers ignore the tail).
    QImage picture(4000, 3000, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QByteArray jpeg = test::encodeJpeg(picture, 50);
    QVERIFY(jpeg.size() < 2'516'582);
    jpeg.append(QByteArray(2'516'582 - jpeg.size(), '\0'));
    const GalleryItem photo = rig.writePhoto(QStringLiteral("<b>p&amp;.jpg"), jpeg);
    QCOMPARE(test::runTask(photoInfoText(*rig.renditions, photo)),
             QStringLiteral("4000\u00D73000 (2.4 MB)"));

    GalleryItem missing = photo;
    missing.path = rig.photos.filePath(QStringLiteral("gone.jpg"));
    missing.size.reset();
    QCOMPARE(test::runTask(photoInfoText(*rig.renditions, missing)), QString());

    rig.library->addAsset(QStringLiteral("asset-1"), 1200, 900);
    GalleryItem asset = test::assetItem(QStringLiteral("asset-1"));
    QCOMPARE(test::runTask(photoInfoText(*rig.renditions, asset)), QStringLiteral("1200\u00D7900"));
}

void TestSelectionPreview::infoDialogState_data() {
    QTest::addColumn<int>("language");  // AppLocale
    QTest::addColumn<QString>("date");
    // 2023-11-14 22:13 UTC, in the application's language whatever the
    // system's: its medium date and its own time of day.
    QTest::newRow("English") << int(AppLocale::en)
                             << QStringLiteral("Nov 14, 2023 \u2022 10:13 PM");
    QTest::newRow("German") << int(AppLocale::de) << QStringLiteral("14. Nov. 2023 \u2022 22:13");
}

void TestSelectionPreview::infoDialogState() {
    QFETCH(int, language);
    QFETCH(QString, date);
    test::ZoneScope zone("UTC");
    test::runTask(localeSettings().switchLocale(static_cast<AppLocale>(language)));
    auto restore = qScopeGuard([] { test::runTask(localeSettings().switchLocale(AppLocale::en)); });
    PreviewRig rig;
    QList<GalleryItem> items = lettered(QStringLiteral("AB"));
    items[0].displayName = QStringLiteral("<b>p</b>.jpg");
    items[0].takenAt = DateTime::fromMicros(1'700'000'000'000'000, false);  // 2023-11-14 22:13
    items[1].modifiedAt.reset();
    rig.preview->openAt(items, 0);
    test::runTask(rig.preview->loadInfoTask());
    QCOMPARE(rig.preview->infoName(), QStringLiteral("<b>p</b>.jpg"));
    QCOMPARE(rig.preview->infoText(), QStringLiteral("info of <b>p</b>.jpg"));
    QVERIFY(rig.preview->infoReady());
    QCOMPARE(rig.preview->infoDate(), date);
    QCOMPARE(photoInfoDateText(items[0], toPlatformLocale(static_cast<AppLocale>(language))),
             std::optional(date));
    // Neither time: no date row.
    QCOMPARE(photoInfoDateText(items[1], QLocale(QLocale::English)), std::nullopt);
    rig.preview->setPageIndex(1);
    test::runTask(rig.preview->loadInfoTask());
    QCOMPARE(rig.preview->infoDate(), QString());
}

void TestSelectionPreview::addPhotosFlowEndsItsImport_data() {
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("added");
    QTest::newRow("success") << QStringLiteral("items") << 2;
    QTest::newRow("an empty result") << QStringLiteral("empty") << 0;
    QTest::newRow("a failure") << QStringLiteral("failure") << 0;
}

void TestSelectionPreview::addPhotosFlowEndsItsImport() {
    QFETCH(QString, outcome);
    QFETCH(int, added);
    test::LibraryFixture f;
    f.open();
    std::shared_ptr<GalleryLibraryNotifier> library(f.library.get(),
                                                    [](GalleryLibraryNotifier*) {});
    test::Gate gate;
    QList<bool> importingSeen;
    AddPhotosModel::Parts parts;
    parts.library = library;
    parts.importPhotos = [&](ImportProgressCallback) -> QCoro::Task<QList<GalleryItem>> {
        co_await qCoro(&gate, &test::Gate::opened);
        if (outcome == QStringLiteral("failure")) {
            throw std::runtime_error("picker failed");
        }
        co_return outcome == QStringLiteral("empty") ? QList<GalleryItem>{}
                                                     : lettered(QStringLiteral("XY"));
    };
    AddPhotosModel model(std::move(parts));
    QObject::connect(library.get(), &GalleryLibraryNotifier::changed, &model,
                     [&] { model.setLibraryState(library->state()); });
    QSignalSpy closed(&model, &AddPhotosModel::closeRequested);
    test::LogCapture log;
    bool done = false;
    auto body = [&]() -> QCoro::Task<> {
        co_await model.run(DialogImportKind::photos);
        done = true;
    };
    auto running = body();
    QCOMPARE(closed.count(), 1);  // the dialog closes before the import
    QVERIFY(model.importing());   // entries disabled while it runs
    model.importPhotos();         // a second start while one runs does nothing
    QCOMPARE(closed.count(), 1);
    gate.open();
    QTRY_VERIFY(done);
    QVERIFY(!model.importing());
    QCOMPARE(library->state().workingItems.size(), added);
    QCOMPARE(log.contains(QStringLiteral("Photo import failed")),
             outcome == QStringLiteral("failure"));
}

QTEST_MAIN(TestSelectionPreview)
#include "tst_selection_preview.moc"
