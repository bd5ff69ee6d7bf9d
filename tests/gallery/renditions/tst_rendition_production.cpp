// How a rendition is found or made: shared productions, the memory cache,
// photos that are gone, the host's rendition and the in-process fallback,
// photo-library assets.
#include <QFile>
#include <QImage>
#include <QTest>

#include "app/base/host_channel_calls.h"
#include "app/gallery/renditions/fallback_rendition.h"
#include "tests/support/exif_jpeg.h"
#include "tests/support/rendition_photos.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

const QString kId = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");

// Runs a load to its end, recording the source words it reported.
struct Load {
    std::optional<QByteArray> bytes;
    // Tells a load that ended in an exception from one that returned nothing; bytes is empty in
    // both cases.
    bool threw = false;
    // Set last, after bytes or threw, so a test that waits for it can read the other fields.
    bool done = false;
    QStringList sources;
};

// Starts at once and runs to its first suspension, so by the time it returns the host may already
// have been asked. The test must keep the returned task and the rig, which is taken by reference,
// until done is set. The callback shares the Load, so the words it reports have a place to go for
// as long as it exists.
QCoro::Task<> runLoad(test::RenditionRig& rig, GalleryItem item, GalleryAssetVariant variant,
                      int edge, std::shared_ptr<Load> load) {
    auto task = rig.renditions->loadRendition(
        item, variant, edge, [load](const QString& word) { load->sources.append(word); });
    // The exception is caught here, because a joiner is expected to receive one and the test reads
    // it from threw.
    try {
        load->bytes = co_await task;
    } catch (...) {
        load->threw = true;
    }
    load->done = true;
}

// Runs a rendition for this device's screens to its end.
QCoro::Task<> runRender(test::RenditionRig& rig, GalleryItem item, int edge,
                        FallbackRenditionRequest fallback, std::shared_ptr<Load> load) {
    // There is no catch here: an exception would stay in the task and done would stay false, so a
    // waiting test would run into its timeout.
    auto task = rig.renditions->renderItem(std::move(item), edge, 78, fallback);
    load->bytes = co_await task;
    load->done = true;
}

// A photo in an outgoing show, on a rig whose host channel holds every
// rendition until the test releases it.
struct HeldShow {
    test::RenditionRig rig;
    GalleryItem item;

    explicit HeldShow(const QByteArray& photo) {
        item = rig.writePhoto(QStringLiteral("a.jpg"), photo);
        rig.startOutgoingShow({{kId, item}});
        rig.withHost = true;
        // Set before any load starts, so the first host call is held and a second request can be
        // made while the first is surely under way.
        rig.host.answer = test::ScriptedHostChannel::Answer::hold;
    }
};

}  // namespace

// Each test builds its own rig, so counters, caches and host calls start afresh. What the tests
// share is the encoded photo and the process itself, which is why the quit test has to run after
// the others.
class TestRenditionProduction : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void twoSimultaneousRequestsShareOneProduction();
    void aJoinerReceivesTheFailureTheStarterNothing();
    void thumbnailIsMadeFromTheDisplayPictureUnderWay_data();
    void thumbnailIsMadeFromTheDisplayPictureUnderWay();
    void thumbnailIsMadeAloneWhenTheDisplayPictureFails();
    void thumbnailIsMadeFromTheDisplayPictureInMemory();
    void screensRenditionsComeAfterTheDisplayPictures_data();
    void screensRenditionsComeAfterTheDisplayPictures();
    void memoryHitMovesToTheNewestEnd();
    void nothingIsCachedWithoutAShow();
    void deletedFileGivesNothingAndCachesNothing();
    void hostRenditionIsAskedFirst();
    void failedHostRenditionWarnsAndFallsBack_data();
    void failedHostRenditionWarnsAndFallsBack();
    void fallbackClampsEdgeAndQuality_data();
    void fallbackClampsEdgeAndQuality();
    void undecodableBytesAreReturnedUnchanged();
    void libraryAssetsAreAskedAtTheExactSize_data();
    void libraryAssetsAreAskedAtTheExactSize();
    void missingLibraryAssetLeavesTheAvailabilityCache();
    // Last: the quit holds for the rest of the process.
    void renditionWaitingForTheHostEndsAtQuit();

  private:
    QByteArray photo_;
};

void TestRenditionProduction::initTestCase() {
    // The sides are 4 to 3, which gives the sizes expected below: 256 x 192, 512 x 384, 1280 x 960
    // and 1920 x 1440.
    photo_ = test::encodeJpeg(test::markedPicture(QSize(2000, 1500)));
}

// Two requests for one photo overlap while the host holds its answer. The second finds the
// production under way and waits for it, so one host call serves both and both get the same bytes.
void TestRenditionProduction::twoSimultaneousRequestsShareOneProduction() {
    HeldShow held(photo_);
    test::RenditionRig& rig = held.rig;
    const GalleryItem item = held.item;

    auto first = std::make_shared<Load>();
    auto second = std::make_shared<Load>();
    auto a = runLoad(rig, item, GalleryAssetVariant::display, 1920, first);
    auto b = runLoad(rig, item, GalleryAssetVariant::display, 1700, second);  // selects 1920 too
    QCOMPARE(rig.host.calls, 1);
    QCOMPARE(rig.renditions->inFlightCount(), 1);
    rig.host.releaseHeld();
    QTRY_VERIFY(first->done && second->done);

    QCOMPARE(rig.host.calls, 1);
    QVERIFY(first->bytes && !first->bytes->isEmpty());
    QCOMPARE(second->bytes, first->bytes);
    QCOMPARE(first->sources, QStringList{QStringLiteral("generated")});
    QCOMPARE(second->sources, QStringList{QStringLiteral("in-flight")});
    QCOMPARE(rig.renditions->inFlightCount(), 0);
    // Both requests select the edge 1920 and so share one cache key, although one asked for 1700.
    QCOMPARE(rig.memory->size(), 1);
    // The joiner looked in the memory cache too and missed before it found the production under
    // way.
    QCOMPARE(rig.renditions->counters().memoryMisses, 2);
}

void TestRenditionProduction::aJoinerReceivesTheFailureTheStarterNothing() {
    HeldShow held(photo_);
    test::RenditionRig& rig = held.rig;
    const GalleryItem item = held.item;
    // The host call will fail and the fallback has nothing to read, so the production fails as a
    // whole.
    rig.files->unopenable.insert(*item.path);  // the fallback cannot read it either
    test::LogCapture log(LogLevel::warning);

    auto starter = std::make_shared<Load>();
    auto joiner = std::make_shared<Load>();
    auto a = runLoad(rig, item, GalleryAssetVariant::thumbnail, 0, starter);
    // Another edge than the starter's, yet it joins: the edge asked for does not split thumbnails
    // into separate productions here.
    auto b = runLoad(rig, item, GalleryAssetVariant::thumbnail, 999, joiner);
    rig.host.releaseHeld(true);
    QTRY_VERIFY(starter->done && joiner->done);

    // The starter ends with an empty result and the word "failed", while the joiner gets the
    // exception. Callers therefore have to be ready for both forms of failure.
    QVERIFY(!starter->threw);
    QCOMPARE(starter->bytes, std::nullopt);
    QCOMPARE(starter->sources, QStringList{QStringLiteral("failed")});
    QVERIFY(joiner->threw);
    QCOMPARE(rig.renditions->inFlightCount(), 0);
    QCOMPARE(rig.memory->size(), 0);

    // The next request tries again.
    rig.files->unopenable.clear();
    // The failure left neither a production under way nor a cache entry, so the same request
    // starts over and makes the second host call.
    rig.host.answer = test::ScriptedHostChannel::Answer::render;
    auto again = std::make_shared<Load>();
    auto c = runLoad(rig, item, GalleryAssetVariant::thumbnail, 0, again);
    QTRY_VERIFY(again->done);
    QVERIFY(again->bytes);
    QCOMPARE(rig.host.calls, 2);
}

void TestRenditionProduction::thumbnailIsMadeFromTheDisplayPictureUnderWay_data() {
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("orientation");  // 0: no EXIF block
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<QPoint>("marker");  // the stored top-left corner: 0 or 1 for each side
    QTest::newRow("landscape") << QSize(2000, 1500) << 0 << QSize(256, 192) << QPoint(0, 0);
    QTest::newRow("portrait") << QSize(1500, 2000) << 0 << QSize(192, 256) << QPoint(0, 0);
    QTest::newRow("turned by EXIF 6") << QSize(2000, 1500) << 6 << QSize(192, 256) << QPoint(1, 0);
    QTest::newRow("turned by EXIF 8, odd sides")
        << QSize(2001, 1333) << 8 << QSize(171, 256) << QPoint(0, 1);
    QTest::newRow("below the display edge")
        << QSize(1000, 600) << 0 << QSize(256, 154) << QPoint(0, 0);
    QTest::newRow("square, turned") << QSize(1600, 1600) << 6 << QSize(256, 256) << QPoint(1, 0);
}

// Asks for the thumbnail while the display picture is being made and checks that it is scaled from
// that picture. Size and marked corner show that the turn was applied once: a lost or doubled one
// would move the marker.
void TestRenditionProduction::thumbnailIsMadeFromTheDisplayPictureUnderWay() {
    QFETCH(QSize, stored);
    QFETCH(int, orientation);
    QFETCH(QSize, thumbnail);
    QFETCH(QPoint, marker);
    QByteArray photo = test::encodeJpeg(test::markedPicture(stored));
    if (orientation != 0) {
        photo = test::withExifOrientation(photo, quint32(orientation));
    }
    HeldShow held(photo);
    test::RenditionRig& rig = held.rig;
    const GalleryItem item = held.item;

    auto display = std::make_shared<Load>();
    auto thumb = std::make_shared<Load>();
    // The display load has to start first, so that the thumbnail finds it under way.
    auto a = runLoad(rig, item, GalleryAssetVariant::display, 1920, display);
    auto b = runLoad(rig, item, GalleryAssetVariant::thumbnail, 0, thumb);
    rig.host.releaseHeld();
    QTRY_VERIFY(display->done && thumb->done);

    // The host was asked for the display picture only.
    QCOMPARE(rig.host.calls, 1);
    QCOMPARE(rig.host.arguments.first().value(QStringLiteral("maxEdge")).toInt(), 1920);
    QVERIFY(thumb->bytes);
    const QImage image = QImage::fromData(*thumb->bytes);
    QCOMPARE(image.size(), thumbnail);
    QCOMPARE(test::jpegQuality(*thumb->bytes), std::optional<int>(75));
    // A few pixels in from the corner, so that the sample lies within the mark and not on the
    // border. For 192 x 256 with the marker at the top right it is the pixel (188, 3).
    const int inset = 3;
    const QPoint at(marker.x() ? image.width() - 1 - inset : inset,
                    marker.y() ? image.height() - 1 - inset : inset);
    QVERIFY2(test::isRed(image.pixel(at)), qPrintable(QColor(image.pixel(at)).name()));
    // The word is "generated" and not "in-flight": the thumbnail waited for another variant's
    // production but is a production of its own.
    QCOMPARE(thumb->sources, QStringList{QStringLiteral("generated")});
    // The display picture and the thumbnail, each under its own key.
    QCOMPARE(rig.memory->size(), 2);

    // The same size as the thumbnail the file gives on its own.
    test::RenditionRig alone;
    const GalleryItem same = alone.writePhoto(QStringLiteral("a.jpg"), photo);
    // Made without a show and with no display picture under way, so this thumbnail comes straight
    // from the file. Rounding twice, first to the display size and then to the thumbnail, must not
    // give other sides.
    const auto own =
        test::runTask(alone.renditions->produceRendition(same, GalleryAssetVariant::thumbnail, 0));
    QVERIFY(own);
    QCOMPARE(QImage::fromData(*own).size(), thumbnail);
}

// A thumbnail that waits for a display picture must not fail with it: when the picture comes to
// nothing, the thumbnail is made from the file by a host call of its own.
void TestRenditionProduction::thumbnailIsMadeAloneWhenTheDisplayPictureFails() {
    HeldShow held(photo_);
    test::RenditionRig& rig = held.rig;
    const GalleryItem item = held.item;
    rig.files->unopenable.insert(*item.path);  // the display picture's fallback cannot read it
    test::LogCapture log(LogLevel::warning);

    auto display = std::make_shared<Load>();
    auto thumb = std::make_shared<Load>();
    auto a = runLoad(rig, item, GalleryAssetVariant::display, 1920, display);
    auto b = runLoad(rig, item, GalleryAssetVariant::thumbnail, 0, thumb);
    // Switched before the release: the held display call fails, and the thumbnail's own call,
    // which follows from that failure, is to be answered.
    rig.host.answer = test::ScriptedHostChannel::Answer::render;
    rig.host.releaseHeld(true);
    QTRY_VERIFY(display->done && thumb->done);

    QCOMPARE(display->bytes, std::nullopt);
    // One call for the display picture and one for the thumbnail.
    QCOMPARE(rig.host.calls, 2);
    QVERIFY(thumb->bytes);
    QCOMPARE(QImage::fromData(*thumb->bytes).size(), QSize(256, 192));
}

// The display picture is finished here and not under way as in the tests above, so the thumbnail
// finds it in the memory cache. That needs a live show, since without one nothing is kept there.
void TestRenditionProduction::thumbnailIsMadeFromTheDisplayPictureInMemory() {
    test::RenditionRig rig;
    const GalleryItem item = rig.writePhoto(QStringLiteral("a.jpg"), photo_);
    rig.startOutgoingShow({{kId, item}});
    rig.withHost = true;

    auto display = std::make_shared<Load>();
    test::runTask(runLoad(rig, item, GalleryAssetVariant::display, 1920, display));
    QVERIFY(display->bytes);
    auto thumb = std::make_shared<Load>();
    test::runTask(runLoad(rig, item, GalleryAssetVariant::thumbnail, 0, thumb));

    // The file was decoded once, for the display picture.
    QCOMPARE(rig.host.calls, 1);
    QVERIFY(thumb->bytes);
    QCOMPARE(QImage::fromData(*thumb->bytes).size(), QSize(256, 192));
    // Only the source picture came from memory; the thumbnail itself was not there, so its load
    // reports "generated".
    QCOMPARE(thumb->sources, QStringList{QStringLiteral("generated")});
}

// Only a thumbnail of the same photo can be made from the display picture, which leaves the host
// at one call. A preview at 1280 is a rendition of its own even for the same photo, and another
// photo has to be decoded in any case, so these rows need a second call.
void TestRenditionProduction::screensRenditionsComeAfterTheDisplayPictures_data() {
    QTest::addColumn<bool>("samePhoto");
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("edge");
    QTest::addColumn<int>("hostCalls");  // in all, once the display picture is done
    QTest::addColumn<QSize>("made");
    // The enum travels through the data table as an int and is turned back in the test.
    const int thumb = int(GalleryAssetVariant::thumbnail);
    const int display = int(GalleryAssetVariant::display);
    QTest::newRow("thumbnail of the same photo, from its display picture")
        << true << thumb << 512 << 1 << QSize(512, 384);
    QTest::newRow("thumbnail of another photo") << false << thumb << 256 << 2 << QSize(256, 192);
    QTest::newRow("preview of the same photo") << true << display << 1280 << 2 << QSize(1280, 960);
    QTest::newRow("preview of another photo") << false << display << 1280 << 2 << QSize(1280, 960);
}

// Starts a rendition for this device's screen while a display picture is being made for the show.
// The screen's one must wait even when it is for another photo, so that the show's picture does
// not share the host with it.
void TestRenditionProduction::screensRenditionsComeAfterTheDisplayPictures() {
    QFETCH(bool, samePhoto);
    QFETCH(int, variant);
    QFETCH(int, edge);
    QFETCH(int, hostCalls);
    QFETCH(QSize, made);
    test::RenditionRig rig;
    const GalleryItem shown = rig.writePhoto(QStringLiteral("a.jpg"), photo_);
    // The same bytes under another path make another item, so neither a shared production nor the
    // first photo's picture can serve it.
    const GalleryItem other = rig.writePhoto(QStringLiteral("b.jpg"), photo_);
    rig.startOutgoingShow({{kId, shown}, {QStringLiteral("b").repeated(32), other}});
    rig.withHost = true;
    rig.host.answer = test::ScriptedHostChannel::Answer::hold;

    auto display = std::make_shared<Load>();
    auto a = runLoad(rig, shown, GalleryAssetVariant::display, 1920, display);
    FallbackRenditionRequest fallback;
    fallback.variant = GalleryAssetVariant(variant);
    // A thumbnail request reads thumbnailSize and a display request displayEdge, so setting both
    // to the row's edge serves either variant.
    fallback.thumbnailSize = edge;
    fallback.displayEdge = edge;
    auto screen = std::make_shared<Load>();
    auto b = runRender(rig, samePhoto ? shown : other, edge, fallback, screen);
    // The screen's rendition waits for the picture the display waits for.
    QCoreApplication::processEvents();
    // Pending events were run first, so a rendition that did not wait would have made its call by
    // now.
    QCOMPARE(rig.host.calls, 1);
    QVERIFY(!screen->done);

    // Switched before the release, because the screen's own host call comes after the display
    // picture is done and would otherwise be held too.
    rig.host.answer = test::ScriptedHostChannel::Answer::render;
    rig.host.releaseHeld();
    QTRY_VERIFY(display->done && screen->done);
    QVERIFY(display->bytes);
    QCOMPARE(rig.host.calls, hostCalls);
    QVERIFY(screen->bytes);
    QCOMPARE(QImage::fromData(*screen->bytes).size(), made);
}

void TestRenditionProduction::memoryHitMovesToTheNewestEnd() {
    test::RenditionRig rig;
    const GalleryItem one = rig.writePhoto(QStringLiteral("one.jpg"), photo_);
    const GalleryItem two = rig.writePhoto(QStringLiteral("two.jpg"), photo_);
    rig.startOutgoingShow({{kId, one}});
    const auto load = [&](const GalleryItem& item) {
        auto result = std::make_shared<Load>();
        test::runTask(runLoad(rig, item, GalleryAssetVariant::thumbnail, 0, result));
        return result;
    };
    // Loaded in this order, the photo "one" is the oldest entry until the third load hits it.
    load(one);
    load(two);
    const QStringList before = rig.memory->keys();
    QCOMPARE(before.size(), 2);
    QVERIFY(before.first().contains(galleryItemKey(one)));
    // A key begins with the show's id and ends with the variant and the edge selected, 256 here
    // although the load asked for 0. The id in front keeps entries of different shows apart.
    QVERIFY(before.first().startsWith(QStringLiteral("0123456789abcdef0123456789abcdef:")));
    QVERIFY(before.first().endsWith(QStringLiteral(":thumbnail:256")));

    const auto hit = load(one);
    QCOMPARE(hit->sources, QStringList{QStringLiteral("memory")});
    QVERIFY(rig.memory->keys().last().contains(galleryItemKey(one)));
    QCOMPARE(rig.renditions->counters().memoryHits, 1);
    // The first load of each photo missed; the third found its entry and added no miss.
    QCOMPARE(rig.renditions->counters().memoryMisses, 2);
}

// Without a show a load still gives its bytes, but both caches stay out of it: the memory cache
// keeps nothing and the rendition folder is not even created.
void TestRenditionProduction::nothingIsCachedWithoutAShow() {
    test::RenditionRig rig;
    const GalleryItem item = rig.writePhoto(QStringLiteral("a.jpg"), photo_);
    QCOMPARE(rig.renditions->keyPrefix(), QStringLiteral("library-preview"));
    auto result = std::make_shared<Load>();
    test::runTask(runLoad(rig, item, GalleryAssetVariant::display, 1280, result));
    QVERIFY(result->bytes);
    QCOMPARE(rig.memory->size(), 0);
    QVERIFY(!QDir(rig.renditionFolder()).exists());  // no disk without an outgoing show
}

void TestRenditionProduction::deletedFileGivesNothingAndCachesNothing() {
    test::RenditionRig rig;
    const GalleryItem item = rig.writePhoto(QStringLiteral("a.jpg"), photo_);
    rig.startOutgoingShow({{kId, item}});
    // Moved aside and not deleted, so that the same item can come back at the end of the test.
    QVERIFY(QFile::rename(*item.path, *item.path + QStringLiteral(".away")));

    QStringList sources;
    const auto served =
        test::runTask(rig.renditions->serveGalleryAsset(kId, GalleryAssetVariant::display, 1920));
    QCOMPARE(served, std::nullopt);
    QCOMPARE(rig.memory->size(), 0);
    QCOMPARE(rig.renditions->inFlightCount(), 0);
    // Nothing went out, so neither the counter of sent renditions nor the network lines may show a
    // transfer.
    QCOMPARE(rig.renditions->counters().sentCount, 0);
    QVERIFY(rig.networkLines.isEmpty());
    auto gone = std::make_shared<Load>();
    // Asked once more through loadRendition, which reports a source word: "unavailable" for a
    // photo that is gone, where a failed production says "failed".
    test::runTask(runLoad(rig, item, GalleryAssetVariant::display, 1920, gone));
    QCOMPARE(gone->sources, QStringList{QStringLiteral("unavailable")});
    // Disk writes come after the reply, so pending events are run before the folder is checked for
    // a file.
    QCoreApplication::processEvents();
    QCOMPARE(QDir(rig.renditionFolder()).entryList({QStringLiteral("*.jpg")}), QStringList());

    QVERIFY(QFile::rename(*item.path + QStringLiteral(".away"), *item.path));
    // The earlier misses were not remembered: with the file back in place the same request is
    // served.
    QVERIFY(
        test::runTask(rig.renditions->serveGalleryAsset(kId, GalleryAssetVariant::display, 1920)));
}

void TestRenditionProduction::hostRenditionIsAskedFirst() {
    test::RenditionRig rig;
    const GalleryItem item = rig.writePhoto(QStringLiteral("a.jpg"), photo_);
    rig.withHost = true;
    const auto bytes =
        test::runTask(rig.renditions->produceRendition(item, GalleryAssetVariant::display, 1280));
    QCOMPARE(rig.host.calls, 1);
    const QVariantMap args = rig.host.arguments.first();
    QCOMPARE(args.value(QStringLiteral("path")).toString(), *item.path);
    QCOMPARE(args.value(QStringLiteral("maxEdge")).toInt(), 1280);
    // The quality follows from the variant: 85 for a display picture, 75 for a thumbnail.
    QCOMPARE(args.value(QStringLiteral("quality")).toInt(), 85);
    QVERIFY(bytes);
    QCOMPARE(QImage::fromData(*bytes).size(), QSize(1280, 960));
}

// In the first row there is no channel to answer, so its 0 plays no part. In the two others the
// host is reached but gives no rendition.
void TestRenditionProduction::failedHostRenditionWarnsAndFallsBack_data() {
    QTest::addColumn<bool>("withHost");
    QTest::addColumn<int>("answer");
    QTest::newRow("no host channel") << false << 0;
    QTest::newRow("error answer") << true << int(test::ScriptedHostChannel::Answer::error);
    QTest::newRow("unknown method")
        << true << int(test::ScriptedHostChannel::Answer::notImplemented);
}

// Whatever way the host fails, the caller still gets a thumbnail of the same size and quality from
// the in-process fallback, and the log gets a warning.
void TestRenditionProduction::failedHostRenditionWarnsAndFallsBack() {
    QFETCH(bool, withHost);
    QFETCH(int, answer);
    test::RenditionRig rig;
    const GalleryItem item = rig.writePhoto(QStringLiteral("a.jpg"), photo_);
    rig.withHost = withHost;
    rig.host.answer = test::ScriptedHostChannel::Answer(answer);
    test::LogCapture log(LogLevel::warning);
    const auto bytes =
        test::runTask(rig.renditions->produceRendition(item, GalleryAssetVariant::thumbnail, 0));
    QVERIFY(bytes);
    QCOMPARE(QImage::fromData(*bytes).size(), QSize(256, 192));
    QCOMPARE(test::jpegQuality(*bytes), std::optional<int>(75));
    QVERIFY2(log.contains(QStringLiteral("NativeGalleryRendition")),
             qPrintable(log.lines().join(QLatin1Char('\n'))));
}

// Thumbnail quality is 75 whatever is asked, and the size is held between 128 and 512. Display
// edges are held between 1280 and 3840; an edge of 5000 becomes 3840, which is above the photo's
// 2000, and since pictures are not enlarged it stays 2000 x 1500. Display quality is kept as asked
// at 40 and held to 100 when 400 is asked.
void TestRenditionProduction::fallbackClampsEdgeAndQuality_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("thumbnailSize");
    QTest::addColumn<int>("displayEdge");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("encodedQuality");
    const int thumb = int(GalleryAssetVariant::thumbnail);
    const int display = int(GalleryAssetVariant::display);
    // The photo is 2000 x 1500.
    QTest::newRow("thumbnail asked at 40 is 75")
        << thumb << 40 << 256 << 1920 << QSize(256, 192) << 75;
    QTest::newRow("thumbnail asked at 95 is 75")
        << thumb << 95 << 256 << 1920 << QSize(256, 192) << 75;
    QTest::newRow("thumbnail size below 128") << thumb << 75 << 50 << 1920 << QSize(128, 96) << 75;
    QTest::newRow("thumbnail size above 512")
        << thumb << 75 << 900 << 1920 << QSize(512, 384) << 75;
    QTest::newRow("display edge below 1280")
        << display << 85 << 256 << 600 << QSize(1280, 960) << 85;
    QTest::newRow("display edge above 3840")
        << display << 85 << 256 << 5000 << QSize(2000, 1500) << 85;
    QTest::newRow("display quality kept")
        << display << 40 << 256 << 1920 << QSize(1920, 1440) << 40;
    QTest::newRow("display quality above 100")
        << display << 400 << 256 << 1920 << QSize(1920, 1440) << 100;
}

void TestRenditionProduction::fallbackClampsEdgeAndQuality() {
    QFETCH(int, variant);
    QFETCH(int, quality);
    QFETCH(int, thumbnailSize);
    QFETCH(int, displayEdge);
    QFETCH(QSize, size);
    QFETCH(int, encodedQuality);
    // Filled by position: variant, quality, thumbnail size, display edge. Three of them are plain
    // ints, so a swap would still compile.
    FallbackRenditionRequest request{GalleryAssetVariant(variant), quality, thumbnailSize,
                                     displayEdge};
    const QByteArray bytes = test::runTask(createFallbackRendition(photo_, request));
    QCOMPARE(QImage::fromData(bytes).size(), size);
    // Read back from the encoded bytes, which shows the quality really used and not just the one
    // requested.
    QCOMPARE(test::jpegQuality(bytes), std::optional<int>(encodedQuality));
}

// The fallback hands back what it cannot decode, so a caller cannot take a non-empty result as
// proof of a scaled JPEG.
void TestRenditionProduction::undecodableBytesAreReturnedUnchanged() {
    const QByteArray text = QByteArrayLiteral("not a picture at all");
    QCOMPARE(renderFallbackRendition(text, 1920, 85), text);
    // Begins like a JPEG but ends too early to give a picture, which is another way to fail than
    // plain text.
    const QByteArray cut = photo_.left(200);
    QCOMPARE(renderFallbackRendition(cut, 1920, 85), cut);
}

// The size is worked out from the asset's stored sides and its turn before the library is asked.
// Turned by 90 degrees, 4000 x 3000 counts as 3000 x 4000 and gives 1440 x 1920 at the edge 1920.
// A smaller asset keeps its own sides, and empty sides become 1 x 1, so that no size of zero is
// asked for.
void TestRenditionProduction::libraryAssetsAreAskedAtTheExactSize_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("degrees");
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("edge");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<int>("quality");
    const int thumb = int(GalleryAssetVariant::thumbnail);
    const int display = int(GalleryAssetVariant::display);
    QTest::newRow("thumbnail") << 4000 << 3000 << 0 << thumb << 256 << QSize(256, 192) << 75;
    QTest::newRow("display 1920") << 4000 << 3000 << 0 << display << 1920 << QSize(1920, 1440)
                                  << 85;
    QTest::newRow("turned 90") << 4000 << 3000 << 90 << display << 1920 << QSize(1440, 1920) << 85;
    QTest::newRow("never enlarged")
        << 1000 << 800 << 0 << display << 1920 << QSize(1000, 800) << 85;
    QTest::newRow("empty sides") << 0 << 0 << 0 << thumb << 256 << QSize(1, 1) << 75;
}

void TestRenditionProduction::libraryAssetsAreAskedAtTheExactSize() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, degrees);
    QFETCH(int, variant);
    QFETCH(int, edge);
    QFETCH(QSize, asked);
    QFETCH(int, quality);
    test::RenditionRig rig;
    rig.library->assets.insert(QStringLiteral("A1"),
                               PhotoLibraryAsset{QStringLiteral("A1"), width, height, degrees, {}});
    GalleryItem item;
    item.kind = GalleryItemKind::mobileLibraryAsset;
    item.assetId = QStringLiteral("A1");
    const auto bytes =
        test::runTask(rig.renditions->produceRendition(item, GalleryAssetVariant(variant), edge));
    QVERIFY(bytes);
    // Exactly one request reached the library, with the exact sides in place of a square box to
    // fit into.
    QCOMPARE(rig.library->thumbnailSizes, QList<QSize>{asked});
    QCOMPARE(rig.library->thumbnailQualities, QList<int>{quality});
    // An asset that gave its bytes is entered as available.
    QCOMPARE(rig.availability->ids(), QStringList{QStringLiteral("A1")});
}

void TestRenditionProduction::missingLibraryAssetLeavesTheAvailabilityCache() {
    test::RenditionRig rig;
    // Both ids begin as verified, but neither is in the rig's library, so loading one of them
    // finds nothing.
    rig.availability->markAssetsVerified({QStringLiteral("gone"), QStringLiteral("kept")});
    GalleryItem item;
    item.kind = GalleryItemKind::mobileLibraryAsset;
    item.assetId = QStringLiteral("gone");
    auto result = std::make_shared<Load>();
    test::runTask(runLoad(rig, item, GalleryAssetVariant::thumbnail, 0, result));
    QCOMPARE(result->bytes, std::nullopt);
    QCOMPARE(result->sources, QStringList{QStringLiteral("unavailable")});
    // Only the id that was asked for and not found is dropped; the other keeps its entry although
    // it was not looked up.
    QCOMPARE(rig.availability->ids(), QStringList{QStringLiteral("kept")});
}

// A production waiting for the host must end when host calls are closed, and must end with an
// error and not with the fallback rendition that other host failures lead to.
void TestRenditionProduction::renditionWaitingForTheHostEndsAtQuit() {
    test::RenditionRig rig;
    const GalleryItem item = rig.writePhoto(QStringLiteral("a.jpg"), photo_);
    rig.withHost = true;
    rig.host.answer = test::ScriptedHostChannel::Answer::hold;
    auto rendering = rig.renditions->produceRendition(item, GalleryAssetVariant::thumbnail, 0);
    QCOMPARE(rig.host.calls, 1);
    // The call was made while the task was being created, and with the answer held the task is now
    // suspended on it.
    QVERIFY(!rendering.isReady());

    closeHostCalls();
    // Ended within the quit: an in-process fallback would wait for its worker.
    QVERIFY(rendering.isReady());
    // The task is already finished, so this only takes the stored exception out of it.
    QVERIFY_THROWS_EXCEPTION(HostCallError, test::runTask(std::move(rendering)));
    rig.host.releaseHeld();  // the host's late answer reaches nobody
}

QTEST_GUILESS_MAIN(TestRenditionProduction)
#include "tst_rendition_production.moc"
