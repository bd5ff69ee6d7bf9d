#include "tests/screens/slideshow_pieces.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include "app/gallery/renditions/gallery_preview.h"
#include "app/gallery/renditions/remote_slide_source.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"
#include "app/session/gallery_commands.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/incoming_show.h"
#include "app/ui/slideshow/slide_picture_store.h"
#include "app/ui/slideshow/slideshow_controller.h"
#include "app/ui/slideshow/slideshow_screen_model.h"
#include "app/ui/slideshow/slideshow_services.h"
#include "tests/support/session_fakes.h"
#include "tests/support/session_state_for_tests.h"
#include "tests/support/shell_fixture.h"

namespace vf::test {

namespace {

// A generated photo: a diagonal gradient with its number.
QImage generatedPhoto(int number, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    const int hue = (number * 67) % 360;
    gradient.setColorAt(0, QColor::fromHsv(hue, 160, 230));
    gradient.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QColor(255, 255, 255, 200));
    QFont font;
    font.setPixelSize(size.height() / 4);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number + 1));
    return image;
}

QByteArray jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Bytes that start like a JPEG and then are not one.
const QByteArray kCorruptJpeg = QByteArrayLiteral("\xFF\xD8\xFF\xE0 not a picture after all");

// The source of the scripted incoming show: thumbnails for every item,
// display pictures refused for the first item; the item `corrupt` (none
// when -1) comes as bytes that are no picture, thumbnail and all.
class ScriptedSlides final : public RemoteSlideSource {
  public:
    ScriptedSlides(GallerySessionNotifier& sessions, int corrupt)
        : sessions_(sessions), corrupt_(corrupt) {}
    QCoro::Task<std::optional<QByteArray>> fetchSessionAsset(QString opaqueId,
                                                             GalleryAssetVariant variant,
                                                             qint64 edge) override {
        const int number = opaqueId.right(4).toInt();
        if (number == corrupt_) {
            co_return kCorruptJpeg;
        }
        if (variant == GalleryAssetVariant::thumbnail) {
            co_return jpeg(generatedPhoto(number, QSize(256, 144)));
        }
        if (number == 0) {
            co_return std::optional<QByteArray>(QByteArray());
        }
        co_return jpeg(generatedPhoto(number, QSize(int(edge), int(edge) * 9 / 16)));
    }
    std::optional<GalleryDisplayState> incomingDisplayState() const override {
        const auto& incoming = sessions_.state().incoming;
        return incoming ? std::optional(incoming->state) : std::nullopt;
    }
    QCoro::Task<> preloadRemoteNeighbours(std::shared_ptr<SlideViewContext>, int, qint64) override {
        co_return;
    }

  private:
    GallerySessionNotifier& sessions_;
    int corrupt_;
};

IncomingGallerySession incomingShow(int itemCount, int received) {
    IncomingGallerySession show;
    show.sessionId = QStringLiteral("0123456789abcdef0123456789abcdef");
    show.itemCount = itemCount;
    for (int i = 0; i < received; ++i) {
        show.items.append(
            GallerySessionItem{QStringLiteral("item%1").arg(i, 4, 10, QLatin1Char('0'))});
    }
    show.supportsShuffle = true;
    show.state.intervalSeconds = 5;
    return show;
}

LocalGalleryShow localShow(int count, int current, bool playing) {
    LocalGalleryShow show;
    show.id = QStringLiteral("6f1c2a4e-0000-4000-8000-000000000001");
    for (int i = 0; i < count; ++i) {
        GalleryItem item;
        item.displayName = QStringLiteral("photo-%1.jpg").arg(i);
        item.path = QStringLiteral("/photos/photo-%1.jpg").arg(i);
        show.items.append(item);
    }
    show.preparing = false;
    show.progressDone = count;
    show.progressTotal = count;
    show.state.currentIndex = current;
    show.state.playing = playing;
    show.state.intervalSeconds = 5;
    return show;
}

struct SlideshowData {
    std::shared_ptr<GallerySessionNotifier> sessions;
};

std::unique_ptr<SlideshowData> slideshowData;

// As the application opens it.
void pushScreen(ShellFixture& fixture, bool incoming) {
    fixture.screens->openSlideshowScreen(incoming);
}

}  // namespace

bool openSlideshowPiece(const QString& piece, ShellFixture& fixture) {
    if (!piece.startsWith(QStringLiteral("show-"))) {
        return false;
    }
    slideshowData = std::make_unique<SlideshowData>();
    auto sessions =
        std::make_shared<GallerySessionNotifier>(std::make_shared<SeededRandom>(7), fixture.clock);
    slideshowData->sessions = sessions;
    QmlAppScreens* screens = fixture.screens.get();
    SlideshowServices::Parts parts;
    parts.sessions = sessions;
    parts.dispatch = test::localDispatchOf(sessions);
    parts.clock = fixture.clock;
    parts.desktop = true;
    parts.openDialog = [screens](DialogKind kind, QVariantMap properties) {
        return screens->openDialog(kind, std::move(properties));
    };
    parts.confirm = [screens](QString title, QString message) {
        return screens->showConfirmDialog(std::move(title), std::move(message));
    };
    // The corrupt pieces show their photo 3 (item 2) as one that cannot be
    // decoded.
    const bool corrupt =
        piece == QStringLiteral("show-corrupt") || piece == QStringLiteral("show-incoming-corrupt");
    const int corruptItem = corrupt ? 2 : -1;
    parts.remoteSlides = std::make_shared<ScriptedSlides>(*sessions, corruptItem);
    parts.loadPreview = [corruptItem](GalleryPreview preview) -> QCoro::Task<QImage> {
        const int number = preview.item.displayName.mid(6).split(QLatin1Char('.')).first().toInt();
        if (number == corruptItem) {
            co_return QImage::fromData(kCorruptJpeg);
        }
        co_return generatedPhoto(number, QSize(1920, 1080));
    };
    parts.pictures = std::make_shared<SlidePictureStore>();
    fixture.engine.addImageProvider(QString::fromLatin1(SlidePictureProvider::kName),
                                    new SlidePictureProvider(parts.pictures));
    new SlideshowServices(std::move(parts), &fixture.engine);

    GallerySessionState state;
    bool incoming = false;
    if (piece == QStringLiteral("show-preparing")) {
        state.incoming = incomingShow(8, 3);
        incoming = true;
    } else if (piece == QStringLiteral("show-manifest-error")) {
        state.incoming = incomingShow(8, 3);
        state.incoming->problem = ShowProblem::manifestUnavailable;
        incoming = true;
    } else if (piece == QStringLiteral("show-incoming-slide")) {
        state.incoming = incomingShow(6, 6);
        incoming = true;
    } else if (piece == QStringLiteral("show-incoming-playing") ||
               piece == QStringLiteral("show-incoming-close-hover")) {
        state.incoming = incomingShow(6, 6);
        state.incoming->state.currentIndex = 1;
        state.incoming->state.playing = true;
        incoming = true;
    } else if (piece == QStringLiteral("show-fullscreen-incoming-ended")) {
        state.incoming = incomingShow(6, 6);
        state.incoming->state.currentIndex = 1;
        state.incoming->state.playing = true;
        state.incoming->state.fullscreen = true;
        incoming = true;
    } else if (piece == QStringLiteral("show-incoming-corrupt")) {
        state.incoming = incomingShow(6, 6);
        state.incoming->state.currentIndex = corruptItem;
        state.incoming->state.playing = true;
        incoming = true;
    } else if (piece == QStringLiteral("show-local-preparing")) {
        state.local = localShow(8, 0, false);
        state.local->preparing = true;
        state.local->progressDone = 3;
    } else if (piece == QStringLiteral("show-local-failed")) {
        state.local = localShow(5, 0, false);
        state.local->preparing = false;
        state.local->problem = ShowProblem::noPhotosAvailable;
    } else if (piece == QStringLiteral("show-strip")) {
        state.local = localShow(30, 21, true);
    } else if (piece.startsWith(QStringLiteral("show-fullscreen"))) {
        state.local = localShow(5, 2, true);
        state.local->state.fullscreen = true;
    } else if (piece == QStringLiteral("show-shuffled")) {
        state.local = localShow(8, 0, false);
    } else {
        state.local = localShow(5, 2, true);
        state.local->state.shuffle = false;
        state.local->state.loop = true;
    }
    test::publishSessions(*sessions, state);
    pushScreen(fixture, incoming);

    QObject* context = fixture.shell;
    auto ignore = [context](auto task) {
        QCoro::connect(std::move(task), context, [](auto&&...) {});
    };
    if (piece == QStringLiteral("show-hidden")) {
        QTimer::singleShot(300, context, [&fixture] { fixture.clock->advance(10000); });
    } else if (piece == QStringLiteral("show-incoming-slide") || corrupt) {
        // The controls hidden as after a tap, so that the slide shows whole.
        QTimer::singleShot(300, context, [&fixture] {
            if (auto* model = fixture.root->findChild<SlideshowScreenModel*>()) {
                model->controller()->toggleControlsVisibility();
            }
        });
    } else if (piece == QStringLiteral("show-interval")) {
        QTimer::singleShot(300, context, [&fixture] {
            if (QObject* button = fixture.find(QStringLiteral("intervalButton"))) {
                QMetaObject::invokeMethod(button, "clicked");
            }
        });
    } else if (piece == QStringLiteral("show-transition")) {
        QTimer::singleShot(300, context, [&fixture] {
            if (QObject* button = fixture.find(QStringLiteral("transitionButton"))) {
                QMetaObject::invokeMethod(button, "clicked");
            }
        });
    } else if (piece == QStringLiteral("show-incoming-close-hover")) {
        // The pointer comes to rest on Close; the controls then hide on
        // their timer.
        QTimer::singleShot(300, context, [&fixture] {
            if (QQuickItem* close = fixture.shown(QStringLiteral("closeButton"))) {
                const QPoint on = close->mapToScene(QPointF(24, 24)).toPoint();
                QTest::mouseMove(&fixture.window, on + QPoint(0, 200));
                QTest::mouseMove(&fixture.window, on);
            }
            QTimer::singleShot(500, fixture.shell, [&fixture] { fixture.clock->advance(10000); });
        });
    } else if (piece == QStringLiteral("show-fullscreen-ended") ||
               piece == QStringLiteral("show-fullscreen-incoming-ended")) {
        // The show ends elsewhere (the source, quitting): the window is
        // given back, the route closes.
        QTimer::singleShot(1500, context,
                           [sessions] { test::publishSessions(*sessions, GallerySessionState{}); });
    } else if (piece == QStringLiteral("show-shuffled")) {
        // Shuffle on, then a tap on the strip's sixth thumbnail.
        QTimer::singleShot(300, context, [&fixture, sessions] {
            sessions->dispatchLocalCommand(galleryAction::shuffle, true);
            QTimer::singleShot(300, fixture.shell, [&fixture] {
                if (auto* model = fixture.root->findChild<SlideshowScreenModel*>()) {
                    model->jump(5);
                }
            });
        });
    } else if (piece == QStringLiteral("show-end")) {
        QTimer::singleShot(300, context, [&fixture] {
            if (QObject* button = fixture.find(QStringLiteral("closeButton"))) {
                QMetaObject::invokeMethod(button, "clicked");
            }
        });
    }
    Q_UNUSED(ignore);
    return true;
}

}  // namespace vf::test
