// The selection panel and its preview in the real root view, on real
// files, renditions through a host channel that answers from the event
// loop, and the thumbnails: the strip, the list and the grid follow the
// selection as photos are imported and removed, and the preview pages
// through the photos however often it is opened and closed.
#include <QCoreApplication>
#include <QPainter>
#include <QQuickItem>
#include <QTest>

#include "app/gallery/renditions/thumbnail_bytes_cache.h"
#include "app/library/gallery_library_notifier.h"
#include "app/library/sources/library_import.h"
#include "app/ui/selection/photo_info.h"
#include "app/ui/selection/preview_image_store.h"
#include "app/ui/selection/preview_pictures.h"
#include "app/ui/selection/selection_panel_model.h"
#include "app/ui/selection/selection_preview_model.h"
#include "app/ui/showtab/show_tab_view_model.h"
#include "app/ui/thumbnails/gallery_item_directory.h"
#include "app/ui/thumbnails/thumbnail_image_provider.h"
#include "app/ui/thumbnails/thumbnail_service.h"
#include "tests/library/library_fakes.h"
#include "tests/support/rendition_photos.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using vf::test::ShellFixture;

namespace {

// The visible items with the object name below `item`.
QList<QQuickItem*> visibleNamed(QQuickItem* item, const QString& name) {
    QList<QQuickItem*> found;
    if (!item || !item->isVisible()) {
        return found;
    }
    if (item->objectName() == name) {
        found << item;
    }
    for (QQuickItem* child : item->childItems()) {
        found += visibleNamed(child, name);
    }
    return found;
}

QQuickItem* firstNamed(QQuickItem* item, const QString& name) {
    const QList<QQuickItem*> found = visibleNamed(item, name);
    return found.isEmpty() ? nullptr : found.first();
}

// A small landscape in the hue, as a JPEG file's bytes.
QByteArray photoBytes(int hue) {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(hue, 120, 220));
    QPainter p(&image);
    p.fillRect(QRect(0, 160, 320, 80), QColor::fromHsv((hue + 120) % 360, 160, 140));
    p.end();
    return test::encodeJpeg(image, 85);
}

}  // namespace

class TestSelectionScreen : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void importAndRemoveFillAndShrinkTheLayout_data();
    void importAndRemoveFillAndShrinkTheLayout();
    void previewPagesAfterReopening();

  private:
    // The photos the file picker hands over, written as files.
    QList<GalleryItem> writePhotos(int n) {
        QList<GalleryItem> items;
        for (int i = 0; i < n; ++i) {
            items << rig_->writePhoto(QStringLiteral("IMG_%1.jpg").arg(3000 + i),
                                      photoBytes((i * 47) % 360));
        }
        return items;
    }
    // The panel of the pushed show tab (the home page below it has its own).
    QQuickItem* panel() const {
        QQuickItem* navigator = fixture_->item(QStringLiteral("navigator"));
        if (!navigator || navigator->property("busy").toBool()) {
            return nullptr;
        }
        return firstNamed(navigator->property("currentItem").value<QQuickItem*>(),
                          QStringLiteral("selectionCard"));
    }
    int shownCount(const QString& name) const { return int(visibleNamed(panel(), name).size()); }
    // The item with the name once its middle is drawn: inside every
    // clipping item above it (the body grows open in an animation).
    QQuickItem* reachable(const QString& name, int index = 0) const {
        QQuickItem* item = visibleNamed(panel(), name).value(index);
        if (!item || item->opacity() < 1) {
            return nullptr;
        }
        const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        for (QQuickItem* above = item; above; above = above->parentItem()) {
            const QRectF box = above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
            if (above->clip() && !box.contains(middle)) {
                return nullptr;
            }
        }
        return item;
    }
    void clickWhenReachable(const QString& name, int index = 0) {
        QTRY_VERIFY(reachable(name, index));
        click(reachable(name, index));
    }
    // The pointer goes there first, as a hand does: the tooltip of what it
    // hovered before hides and takes no press.
    void click(QQuickItem* item) {
        QVERIFY(item);
        const QPoint at =
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseMove(&fixture_->window, at);
        QCoreApplication::processEvents();
        QTest::mouseClick(&fixture_->window, Qt::LeftButton, {}, at);
    }
    // Imports through the panel's own Add, as a user does.
    void import(int n) {
        picked_ = writePhotos(n);
        click(firstNamed(panel(), QStringLiteral("emptyAdd")));
        QTRY_COMPARE(panelModel_->count(), n);
    }
    // Closed, and its exit transition over: nothing of it takes the pointer.
    void waitForPreviewGone() {
        QTRY_VERIFY(!preview_->isOpen());
        QTRY_VERIFY(!firstNamed(fixture_->window.contentItem(),
                                QStringLiteral("photo-preview-dismissible")));
    }
    // The page the preview's pager is on.
    int pagerIndex() const {
        QQuickItem* pager =
            firstNamed(fixture_->window.contentItem(), QStringLiteral("previewPager"));
        return pager ? pager->property("currentIndex").toInt() : -1;
    }
    void waitForPreviewPicture(int page) {
        const QString name = QStringLiteral("previewPage%1").arg(page);
        QTRY_VERIFY(firstNamed(firstNamed(fixture_->window.contentItem(), name),
                               QStringLiteral("previewPicture")));
    }

    std::unique_ptr<test::RenditionRig> rig_;
    std::unique_ptr<test::LibraryFixture> library_;
    std::shared_ptr<GalleryLibraryNotifier> notifier_;
    std::unique_ptr<ThumbnailBytesCache> thumbnails_;
    std::unique_ptr<ShellFixture> fixture_;
    SelectionPanelModel* panelModel_ = nullptr;
    SelectionPreviewModel* preview_ = nullptr;
    QList<GalleryItem> picked_;
};

void TestSelectionScreen::init() {
    rig_ = std::make_unique<test::RenditionRig>();
    rig_->withHost = true;
    library_ = std::make_unique<test::LibraryFixture>();
    library_->open();
    notifier_ = std::shared_ptr<GalleryLibraryNotifier>(library_->library.get(),
                                                        [](GalleryLibraryNotifier*) {});
    thumbnails_ = std::make_unique<ThumbnailBytesCache>(*rig_->renditions);
    fixture_ = std::make_unique<ShellFixture>(ThemeInputs{}, QSize(820, 680));
    QQmlEngine& engine = fixture_->engine;

    auto directory = std::make_shared<GalleryItemDirectory>();
    directory->addSource([this] { return notifier_->state().workingItems; });
    ThumbnailService::Parts thumbParts;
    thumbParts.cache = [this] { return thumbnails_.get(); };
    thumbParts.directory = directory;
    auto* thumbs = new ThumbnailService(std::move(thumbParts), &engine);
    engine.addImageProvider(ThumbnailService::kProviderId, new ThumbnailImageProvider(thumbs));

    SelectionPreviewModel::Parts previewParts;
    previewParts.removeItem = [this](GalleryItem item) {
        notifier_->removeWorkingItem(std::move(item));
    };
    previewParts.photoInfo = [this](GalleryItem item) {
        return photoInfoText(*rig_->renditions, std::move(item));
    };
    previewParts.remember = [directory](const QList<GalleryItem>& items) {
        directory->remember(items);
    };
    previewParts.previewImage =
        previewPictures([this]() -> GalleryRenditions& { return *rig_->renditions; });
    preview_ = new SelectionPreviewModel(std::move(previewParts), &engine);
    engine.addImageProvider(PreviewImageStore::kProviderId,
                            new PreviewImageProvider(preview_->images()));

    SelectionPanelModel::Parts panelParts;
    panelParts.library = notifier_;
    panelParts.pickFiles = [this]() -> QCoro::Task<QList<GalleryItem>> { co_return picked_; };
    panelParts.openPreview = [this](QList<GalleryItem> items, int index) {
        preview_->openAt(std::move(items), index);
    };
    panelModel_ = new SelectionPanelModel(std::move(panelParts), &engine);
    QObject::connect(notifier_.get(), &GalleryLibraryNotifier::changed, panelModel_,
                     [this] { panelModel_->setLibraryState(notifier_->state()); });

    ShowTabViewModel::Parts showParts;
    showParts.clock = fixture_->clock;
    showParts.startShow = [](std::optional<Device>) -> QCoro::Task<> { co_return; };
    showParts.openUrl = [](QUrl) {};
    auto* showTab = new ShowTabViewModel(std::move(showParts), &engine);
    showTab->setLibraryLoaded(true);

    QVERIFY(fixture_->load());
    QMetaObject::invokeMethod(
        fixture_->root.get(), "pushPage",
        Q_ARG(QVariant, QUrl(QStringLiteral("qrc:/qt/qml/Vistafold/ui/showtab/ShowTab.qml"))),
        Q_ARG(QVariant, QVariantMap()));
    QTRY_VERIFY(panel());
}

void TestSelectionScreen::cleanup() {
    fixture_.reset();
    // The host channel answers from the event loop: every answer and what
    // it resumes runs before the renditions and the channel go.
    int quietRounds = 0;
    int calls = -1;
    while (quietRounds < 3) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const bool quiet = calls == rig_->host.calls && thumbnails_->runningProductions() == 0 &&
                           thumbnails_->waitingProductions() == 0;
        quietRounds = quiet ? quietRounds + 1 : 0;
        calls = rig_->host.calls;
    }
    thumbnails_.reset();
    notifier_.reset();
    library_.reset();
    rig_.reset();
    picked_.clear();
}

void TestSelectionScreen::importAndRemoveFillAndShrinkTheLayout_data() {
    QTest::addColumn<QString>("layout");  // "strip", "list" or "grid"
    QTest::addColumn<int>("photos");
    QTest::newRow("the strip, three photos") << QStringLiteral("strip") << 3;
    QTest::newRow("the strip, more than it holds") << QStringLiteral("strip") << 30;
    QTest::newRow("the list, three photos") << QStringLiteral("list") << 3;
    QTest::newRow("the list, more than a page") << QStringLiteral("list") << 14;
    QTest::newRow("the grid, three photos") << QStringLiteral("grid") << 3;
    QTest::newRow("the grid, more than a page") << QStringLiteral("grid") << 14;
}

// Whatever the layout, what it shows follows the selection at once: no
// resize is needed, before or after a removal.
void TestSelectionScreen::importAndRemoveFillAndShrinkTheLayout() {
    QFETCH(QString, layout);
    QFETCH(int, photos);
    const QSize size = fixture_->window.size();
    import(photos);
    if (layout != QStringLiteral("strip")) {
        clickWhenReachable(QStringLiteral("selectionTitle"));
        QTRY_VERIFY(panelModel_->expanded());
    }
    if (layout == QStringLiteral("grid")) {
        clickWhenReachable(QStringLiteral("layoutButton"));
        QTRY_VERIFY(panelModel_->gridView());
    }

    // Only the expanded panel's layout is made: a collapsed panel holds
    // neither the list nor the grid.
    QTRY_COMPARE(panel()->findChild<QObject*>(QStringLiteral("selectionList")) != nullptr,
                 layout == QStringLiteral("list"));
    QTRY_COMPARE(panel()->findChild<QObject*>(QStringLiteral("selectionGrid")) != nullptr,
                 layout == QStringLiteral("grid"));

    // The number each layout has room for at this width.
    const QString name = layout == QStringLiteral("strip")  ? QStringLiteral("stripThumbnail")
                         : layout == QStringLiteral("list") ? QStringLiteral("selectionRow")
                                                            : QStringLiteral("gridTile");
    auto room = [&](int n) {
        if (layout == QStringLiteral("strip")) {
            const int slotCount = int((panelModel_->stripWidth() + 8) / 40);
            return slotCount < n ? slotCount - 1 : n;
        }
        if (layout == QStringLiteral("list")) {
            return std::min(n, 5);
        }
        return std::min(n, 2 * panelModel_->gridColumns());
    };
    QVERIFY(panelModel_->stripWidth() > 40);
    QTRY_COMPARE(shownCount(name), room(photos));
    QVERIFY(shownCount(name) > 0);
    const bool overflowing = room(photos) < photos;
    QCOMPARE(firstNamed(panel(), QStringLiteral("stripOverflow")) != nullptr,
             overflowing && layout == QStringLiteral("strip"));
    QQuickItem* more = firstNamed(panel(), QStringLiteral("moreLink"));
    QCOMPARE(more != nullptr, overflowing && layout != QStringLiteral("strip"));
    if (more) {
        QVERIFY(more->property("text").toString().contains(QString::number(photos - room(photos))));
    }

    // One photo less: the grid's own remove badge, else the operation the
    // list's remove button runs.
    if (layout == QStringLiteral("grid")) {
        clickWhenReachable(QStringLiteral("removeBadge"));
    } else {
        panelModel_->removeAt(0);
    }
    QTRY_COMPARE(panelModel_->count(), photos - 1);
    QTRY_COMPARE(shownCount(name), room(photos - 1));
    if (!overflowing) {
        QCOMPARE(shownCount(name), photos - 1);
    } else if (QQuickItem* link = firstNamed(panel(), QStringLiteral("moreLink"))) {
        QVERIFY(link->property("text").toString().contains(
            QString::number(photos - 1 - room(photos - 1))));
    }
    QCOMPARE(fixture_->window.size(), size);
}

// Open, Escape, open again, Right: each page shows its preview picture
// and the viewer's own copy of the photos stays whole.
void TestSelectionScreen::previewPagesAfterReopening() {
    import(4);
    panelModel_->toggleExpanded();
    panelModel_->toggleLayout();
    QTRY_COMPARE(shownCount(QStringLiteral("gridTile")), 4);
    const QList<GalleryItem> items = notifier_->state().workingItems;
    QStringList keys;
    for (const GalleryItem& item : items) {
        keys << galleryItemKey(item);
    }

    for (int round = 0; round < 3; ++round) {
        // The first opening (which makes the preview) and every later one
        // start on the tapped photo, with the keys going to the preview.
        clickWhenReachable(QStringLiteral("gridTile"), 1);
        QTRY_VERIFY(preview_->isOpen());
        QCOMPARE(preview_->keys(), keys);
        QCOMPARE(preview_->pageIndex(), 1);
        QCOMPARE(pagerIndex(), 1);
        waitForPreviewPicture(1);
        QTest::keyClick(&fixture_->window, Qt::Key_Right);
        QTRY_COMPARE(preview_->pageIndex(), 2);
        QTest::keyClick(&fixture_->window, Qt::Key_Escape);
        waitForPreviewGone();

        clickWhenReachable(QStringLiteral("gridTile"), 1);
        QTRY_VERIFY(preview_->isOpen());
        QCOMPARE(preview_->pageIndex(), 1);
        QCOMPARE(pagerIndex(), 1);
        waitForPreviewPicture(1);
        QTest::keyClick(&fixture_->window, Qt::Key_Right);
        QTRY_COMPARE(preview_->pageIndex(), 2);
        QCOMPARE(preview_->counterText(), QStringLiteral("3 / 4"));
        waitForPreviewPicture(2);
        QCOMPARE(preview_->keys(), keys);
        QCOMPARE(preview_->viewerItems(), items);
        QTest::keyClick(&fixture_->window, Qt::Key_Escape);
        waitForPreviewGone();
    }
    QCOMPARE(notifier_->state().workingItems, items);
    QVERIFY(rig_->host.calls > 0);  // the pictures came through the host channel
}

QTEST_MAIN(TestSelectionScreen)
#include "tst_selection_screen.moc"
