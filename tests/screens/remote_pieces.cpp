#include "tests/screens/remote_pieces.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include "app/gallery/renditions/gallery_preview.h"
#include "app/gallery/renditions/thumbnail_bytes_cache.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/session_records.h"
#include "app/ui/remote/remote_control_model.h"
#include "app/ui/remote/remote_control_services.h"
#include "app/ui/slideshow/slide_picture_store.h"
#include "app/ui/slideshow/slideshow_services.h"
#include "app/ui/thumbnails/gallery_item_directory.h"
#include "app/ui/thumbnails/thumbnail_image_provider.h"
#include "app/ui/thumbnails/thumbnail_service.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/session_fakes.h"
#include "tests/support/session_state_for_tests.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/test_helpers.h"

namespace vf::test {

namespace {

const QString kRemoteAlias = QStringLiteral("<i>Bob</i> <b>x</b>");
const QString kMarkupPhoto = QStringLiteral("<b>p</b>.jpg");

// The screens of the pieces: snack bars and dialogs on the real ones, the
// end-show question answered yes at once when asked to.
class PieceScreens : public AppScreens {
  public:
    PieceScreens(QmlAppScreens& screens, bool answerYes) : screens_(screens), yes_(answerYes) {}
    bool screenStackAvailable() const override { return screens_.screenStackAvailable(); }
    void showErrorSnackBar(const QString& text) override { screens_.showErrorSnackBar(text); }
    QCoro::Task<std::optional<bool>> showConfirmDialog(QString title, QString message) override {
        if (yes_) {
            co_return true;
        }
        co_return co_await screens_.showConfirmDialog(std::move(title), std::move(message));
    }

  private:
    QmlAppScreens& screens_;
    bool yes_;
};

struct RemoteData {
    QTemporaryDir photos;
    std::shared_ptr<GallerySessionNotifier> sessions;
    // The strip's thumbnails, made of the show's photos as the gallery
    // makes them.
    RenditionRig rig;
    std::unique_ptr<ThumbnailBytesCache> thumbnails;
    std::shared_ptr<GalleryItemDirectory> directory = std::make_shared<GalleryItemDirectory>();
    QList<GalleryItem> items;
};

std::unique_ptr<RemoteData> remote;

// Bytes that start like a JPEG and then are not one: a photo that cannot be
// decoded.
const QByteArray kCorruptJpeg = QByteArrayLiteral("\xFF\xD8\xFF\xE0 not a picture after all");

// Ten photos on disk, each a gradient of its own with its number; with
// `corruptSecond` the second one (shown first) cannot be decoded.
QList<GalleryItem> writePhotos(const QString& folder, bool corruptSecond) {
    QList<GalleryItem> items;
    for (int i = 0; i < 10; ++i) {
        QImage image(1600, 1000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1600, 1000);
        gradient.setColorAt(0, QColor::fromHsv((i * 36) % 360, 160, 230));
        gradient.setColorAt(1, QColor::fromHsv((i * 36 + 140) % 360, 200, 90));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        QFont font;
        font.setPixelSize(260);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i + 1));
        painter.end();
        const QString path = QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(i + 1));
        if (corruptSecond && i == 1) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(kCorruptJpeg);
            }
        } else {
            image.save(path, "JPEG", 85);
        }
        GalleryItem item;
        item.path = path;
        item.displayName = i == 1 ? kMarkupPhoto : QStringLiteral("photo-%1.jpg").arg(i + 1);
        item.size = i;
        if (i == 1) {
            item.sourceAlbumName = QStringLiteral("<i>Summer</i> 2024");
            item.takenAt = DateTime::fromMicros(1'719'835'200'000'000, true);
        }
        items << item;
    }
    return items;
}

OutgoingGallerySession readyShow(const QList<GalleryItem>& items) {
    OutgoingGallerySession show;
    show.sessionId = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90");
    show.target.alias = kRemoteAlias;
    show.target.ip = QStringLiteral("10.231.2.2");
    show.target.port = 41287;
    show.target.deviceType = DeviceType::Windows;
    show.items = items;
    show.state.currentIndex = 1;
    show.state.playing = true;
    show.state.intervalSeconds = 8;
    show.canSourceControl = true;
    show.peerReachable = true;
    show.supportsShuffle = true;
    show.shuffleReady = true;
    show.preparing = false;
    show.stage = sessionStage::ready;
    show.progressDone = int(items.size());
    show.progressTotal = int(items.size());
    return show;
}

void publish(const OutgoingGallerySession& show) {
    GallerySessionState state;
    state.outgoing = show;
    test::publishSessions(*remote->sessions, state);
}

}  // namespace

bool isRemotePiece(const QString& piece) {
    return piece.startsWith(QStringLiteral("remote-"));
}

void prepareRemotePiece(const QString& piece, ShellFixture& fixture) {
    remote = std::make_unique<RemoteData>();
    remote->sessions =
        std::make_shared<GallerySessionNotifier>(std::make_shared<SeededRandom>(3), fixture.clock);
    RemoteControlServices::Parts parts;
    parts.seams.sessions = remote->sessions;
    parts.seams.screens = std::make_shared<PieceScreens>(
        *fixture.screens, piece == QStringLiteral("remote-unconfirmed"));
    parts.seams.steer = [](const QString&, const QString&, const Json&) -> QCoro::Task<> {
        co_return;
    };
    // The display cannot be reached: the end is never confirmed.
    parts.seams.endOutgoingShow = [](const QString&) -> QCoro::Task<bool> { co_return false; };
    parts.clock = fixture.clock;
    QmlAppScreens* screens = fixture.screens.get();
    parts.openDialog = [screens](DialogKind kind, QVariantMap properties) {
        return screens->openDialog(kind, std::move(properties));
    };
    new RemoteControlServices(std::move(parts), &fixture.engine);
    // The previews' pictures: the photo's file read at the preview's edge,
    // as the renditions would; a file that is no picture gives none.
    SlideshowServices::Parts services;
    services.sessions = remote->sessions;
    services.dispatch = test::localDispatchOf(remote->sessions);
    services.clock = fixture.clock;
    services.loadPreview = [](GalleryPreview preview) -> QCoro::Task<QImage> {
        QImageReader reader(preview.item.path.value_or(QString()));
        QImage image = reader.read();
        if (!image.isNull()) {
            image = image.scaled(int(preview.edge), int(preview.edge), Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
        }
        co_return image;
    };
    services.pictures = std::make_shared<SlidePictureStore>();
    fixture.engine.addImageProvider(QString::fromLatin1(SlidePictureProvider::kName),
                                    new SlidePictureProvider(services.pictures));
    new SlideshowServices(std::move(services), &fixture.engine);

    remote->thumbnails = std::make_unique<ThumbnailBytesCache>(*remote->rig.renditions);
    remote->directory->addSource([] { return remote->items; });
    ThumbnailService::Parts thumbParts;
    thumbParts.cache = [] { return remote->thumbnails.get(); };
    thumbParts.directory = remote->directory;
    auto* thumbnails = new ThumbnailService(std::move(thumbParts), &fixture.engine);
    fixture.engine.addImageProvider(ThumbnailService::kProviderId,
                                    new ThumbnailImageProvider(thumbnails));
}

bool openRemotePiece(const QString& piece, ShellFixture& fixture) {
    const QList<GalleryItem> items =
        writePhotos(remote->photos.path(), piece == QStringLiteral("remote-corrupt"));
    remote->items = items;
    // The strip's thumbnails ready before the first frame, as after a while
    // on screen; one of a photo that cannot be decoded never comes.
    for (const GalleryItem& item : items) {
        try {
            runTask(remote->thumbnails->loadThumbnailBytes(item, 512)->value());
        } catch (const std::exception&) {
        }
    }
    OutgoingGallerySession show = readyShow(items);
    if (piece == QStringLiteral("remote-preparing-early") ||
        piece == QStringLiteral("remote-preparing")) {
        show.preparing = true;
        show.stage = sessionStage::connecting;
        show.progressDone = 3;
        show.progressTotal = 8;
    } else if (piece == QStringLiteral("remote-failed")) {
        show.items.clear();
        show.stage = sessionStage::failed;
        show.progressDone = 0;
        show.problem = ShowProblem::noPhotosAvailable;
    } else if (piece == QStringLiteral("remote-disabled")) {
        show.canSourceControl = false;
    } else if (piece == QStringLiteral("remote-reconnecting")) {
        show.peerReachable = false;
    } else if (piece != QStringLiteral("remote-ready") &&
               piece != QStringLiteral("remote-corrupt") &&
               piece != QStringLiteral("remote-ready-narrow") &&
               piece != QStringLiteral("remote-end-question") &&
               piece != QStringLiteral("remote-unconfirmed")) {
        return false;
    }
    publish(show);
    fixture.screens->openRemoteControlScreen();
    // The page's own model.
    auto* model = fixture.root->findChild<RemoteControlModel*>();
    if (!model) {
        return false;
    }
    if (piece == QStringLiteral("remote-preparing")) {
        QTimer::singleShot(100, model, [&fixture] { fixture.clock->advance(500); });
    } else if (piece == QStringLiteral("remote-end-question") ||
               piece == QStringLiteral("remote-unconfirmed")) {
        QTimer::singleShot(300, model, [model] { model->stop(); });
    }
    return true;
}

}  // namespace vf::test
