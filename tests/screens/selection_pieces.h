#pragma once

// The selection panel, its preview, the file info and the add-photos
// dialog for the screenshot gallery, over a library of generated photos
// (one shown as "<b>p</b>.jpg") with real thumbnails; in the piece
// "selection-strip-unreadable" the first photo is no picture at all and
// the fourth a JPEG cut off in the middle.

#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTimer>
#include <memory>

#include "app/gallery/renditions/thumbnail_bytes_cache.h"
#include "app/library/gallery_library_notifier.h"
#include "app/ui/selection/add_photos_model.h"
#include "app/ui/selection/photo_info.h"
#include "app/ui/selection/preview_image_store.h"
#include "app/ui/selection/preview_pictures.h"
#include "app/ui/selection/selection_panel_model.h"
#include "app/ui/selection/selection_preview_model.h"
#include "app/ui/thumbnails/thumbnail_image_provider.h"
#include "app/ui/thumbnails/thumbnail_service.h"
#include "tests/library/library_fakes.h"
#include "tests/support/rendition_photos.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/shell_fixture.h"

namespace vf::test {

struct SelectionPieces {
    RenditionRig rig;
    LibraryFixture library;
    std::shared_ptr<GalleryLibraryNotifier> notifier;
    std::unique_ptr<ThumbnailBytesCache> cache;
    std::shared_ptr<GalleryItemDirectory> directory = std::make_shared<GalleryItemDirectory>();
    SelectionPanelModel* panel = nullptr;
    SelectionPreviewModel* preview = nullptr;
    AddPhotosModel* addPhotos = nullptr;

    static bool handles(const QString& piece) {
        return piece.startsWith(QStringLiteral("selection-")) ||
               piece.startsWith(QStringLiteral("preview-")) ||
               piece == QStringLiteral("add-photos");
    }

    // A photo of a sky, a hill and a sun in the hue, as a JPEG file.
    static QByteArray landscape(int hue, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        QPainter p(&image);
        p.fillRect(image.rect(), QColor::fromHsv(hue, 90, 235));
        p.setBrush(QColor::fromHsv((hue + 120) % 360, 160, 140));
        p.setPen(Qt::NoPen);
        p.drawEllipse(
            QRect(-size.width() / 4, size.height() / 2, size.width() * 3 / 2, size.height()));
        p.setBrush(QColor(255, 220, 90));
        p.drawEllipse(
            QRect(size.width() * 2 / 3, size.height() / 6, size.height() / 4, size.height() / 4));
        p.end();
        return encodeJpeg(image, 85);
    }

    // Installs the models on the engine before the root view loads.
    explicit SelectionPieces(ShellFixture& fixture, const QString& piece) {
        library.open();
        notifier = std::shared_ptr<GalleryLibraryNotifier>(library.library.get(),
                                                           [](GalleryLibraryNotifier*) {});
        rig.withHost = false;
        cache = std::make_unique<ThumbnailBytesCache>(*rig.renditions);
        const int count = piece == QStringLiteral("selection-empty") ? 0 : 14;
        QList<GalleryItem> items;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("IMG_%1.jpg").arg(2040 + i);
            const QSize size = i % 4 == 3 ? QSize(900, 1200) : QSize(1600, 1200);
            QByteArray bytes = landscape((i * 37) % 360, size);
            if (piece == QStringLiteral("selection-strip-unreadable") && i == 0) {
                bytes = QByteArrayLiteral("\xFF\xD8\xFF\xE0 not a picture after all");
            } else if (piece == QStringLiteral("selection-strip-unreadable") && i == 3) {
                bytes.truncate(bytes.size() / 2);
            }
            GalleryItem item = rig.writePhoto(name, bytes);
            if (i == 1) {
                // A Linux file name cannot hold the "/" of "</b>": the name
                // with markup is the one the item carries.
                item.displayName = QStringLiteral("<b>p</b>.jpg");
            }
            if (i % 5 == 2) {
                item.sourceAlbumName = QStringLiteral("Summer <i>2024</i>");
            }
            items.append(item);
        }
        notifier->setWorkingSelection(items);
        directory->addSource([this] { return notifier->state().workingItems; });

        ThumbnailService::Parts thumbParts;
        thumbParts.cache = [this] { return cache.get(); };
        thumbParts.directory = directory;
        auto* thumbnails = new ThumbnailService(std::move(thumbParts), &fixture.engine);
        fixture.engine.addImageProvider(ThumbnailService::kProviderId,
                                        new ThumbnailImageProvider(thumbnails));

        SelectionPreviewModel::Parts previewParts;
        previewParts.removeItem = [this](GalleryItem item) { notifier->removeWorkingItem(item); };
        previewParts.photoInfo = [this](GalleryItem item) {
            return photoInfoText(*rig.renditions, std::move(item));
        };
        previewParts.remember = [this](const QList<GalleryItem>& shown) {
            directory->remember(shown);
        };
        previewParts.previewImage =
            previewPictures([this]() -> GalleryRenditions& { return *rig.renditions; });
        preview = new SelectionPreviewModel(std::move(previewParts), &fixture.engine);
        fixture.engine.addImageProvider(PreviewImageStore::kProviderId,
                                        new PreviewImageProvider(preview->images()));

        SelectionPanelModel::Parts panelParts;
        panelParts.library = notifier;
        panelParts.openPreview = [this](QList<GalleryItem> shown, int index) {
            preview->openAt(std::move(shown), index);
        };
        panel = new SelectionPanelModel(std::move(panelParts), &fixture.engine);
        QObject::connect(notifier.get(), &GalleryLibraryNotifier::changed, panel,
                         [this] { panel->setLibraryState(notifier->state()); });

        AddPhotosModel::Parts addParts;
        addParts.library = notifier;
        addPhotos = new AddPhotosModel(std::move(addParts), &fixture.engine);

        // Thumbnails ready before the first frame, as after a while on screen.
        for (const GalleryItem& item : items) {
            runTask(cache->loadThumbnailBytes(item, 512)->value());
        }
    }

    // Puts the panel (or the dialog) over the first page.
    bool open(const QString& piece, ShellFixture& fixture) {
        if (piece == QStringLiteral("selection-list") ||
            piece == QStringLiteral("selection-grid") ||
            piece == QStringLiteral("selection-grid-drag")) {
            panel->toggleExpanded();
        }
        if (piece.startsWith(QStringLiteral("selection-grid"))) {
            panel->toggleLayout();
        }
        const bool dialog = piece == QStringLiteral("add-photos");
        auto* component = new QQmlComponent(&fixture.engine, fixture.root.get());
        component->setData(dialog ? QByteArrayLiteral(R"(
            import QtQuick
            import Vistafold
            Item {
                anchors.fill: parent
                AddPhotosDialog { id: dialog; objectName: "piece" }
                // Once the item is in the window: a popup needs one to open in.
                Timer { running: true; interval: 0; onTriggered: dialog.open() }
            })")
                                  : QByteArrayLiteral(R"(
            import QtQuick
            import Vistafold
            Rectangle {
                anchors.fill: parent
                color: Theme.surface
                Flickable {
                    anchors.fill: parent
                    contentHeight: panel.implicitHeight + 80
                    SelectionPanel { id: panel; objectName: "piece"; y: 64; width: 500; height: implicitHeight }
                }
            })"),
                           QUrl());
        auto* item = qobject_cast<QQuickItem*>(component->create(qmlContext(fixture.root.get())));
        if (!item) {
            qWarning("%s", qPrintable(component->errorString()));
            return false;
        }
        item->setParent(fixture.root.get());
        item->setParentItem(fixture.root.get());
        if (piece.startsWith(QStringLiteral("preview-"))) {
            panel->openPreview(1);
        }
        QTimer::singleShot(300, fixture.root.get(),
                           [this, piece, &fixture] { stage(piece, fixture); });
        return true;
    }

    // What a user did before the shot.
    void stage(const QString& piece, ShellFixture& fixture) {
        if (piece == QStringLiteral("selection-grid-drag")) {
            // Through the item tree: the grid is a delegate the panel's
            // loader made, no QObject child of the root.
            QQuickItem* grid = fixture.shown(QStringLiteral("selectionGrid"));
            if (grid) {
                grid->setProperty("dragFrom", 0);
                grid->setProperty("hoverCell", 2);
            }
            if (QQuickItem* copy = fixture.shown(QStringLiteral("dragCopy"))) {
                copy->setPosition(QPointF(190, 60));
            }
        }
        if (piece == QStringLiteral("preview-zoomed")) {
            // Zoomed 2x and dragged past the page's top-left corner: held
            // where the drag holds it, the photo covering the page.
            QQuickItem* page = fixture.shown(QStringLiteral("previewPage1"));
            if (page && preview) {
                const QVariantMap held =
                    preview->panTransform(2.0, 0, 0, page->width(), page->height(),
                                          page->property("photoRect").toRectF());
                // At once, not animated: the first pictures' decoding may
                // hold the event loop until the grab is due.
                QMetaObject::invokeMethod(page, "apply", Q_ARG(QVariant, held));
            }
        }
        if (piece == QStringLiteral("preview-menu")) {
            if (QObject* menu = fixture.find(QStringLiteral("previewMenu"))) {
                QMetaObject::invokeMethod(menu, "open");
            }
        }
        if (piece == QStringLiteral("preview-info")) {
            if (QObject* viewer = fixture.find(QStringLiteral("selectionPreview"))) {
                QMetaObject::invokeMethod(viewer, "openInfo");
            }
        }
    }
};

}  // namespace vf::test
