/*
 * Checks how pictures of a gallery show are fetched, shared, cached, cancelled and preloaded,
 * without a network. Tests build a Rig, whose container hands a held source to the downloads; a
 * fetch then stays suspended until the test answers its request or the show's cancellation ends
 * it. After an answer or a cancellation the event loop has to be run through settle() before
 * results, counters or follow-up requests are compared. Requests are addressed by their position
 * in the source's list, so the order in which they were sent is part of what the tests rely on.
 */
#include <QTest>
#include <vector>

#include "app/gallery/renditions/received_picture.h"
#include "app/gallery/renditions/remote_slide_image_state.h"
#include "app/gallery/renditions/rendition_memory_cache.h"
#include "app/gallery/renditions/slide_downloads.h"
#include "tests/gallery/renditions/fake_slide_view.h"
#include "tests/session/display_fixture.h"
#include "tests/support/session_state_for_tests.h"

using namespace vf;
using test::DisplayRig;

namespace {

// A source whose replies wait until the test gives them; a cancelled
// request ends at once as the peer client ends it.
class HeldSource final : public SessionTransport {
  public:
    // One request with the reply chosen for it. It is shared between the list, where the test
    // reads it, and the suspended send(), which turns it into a response or an exception once
    // release is finished.
    struct Held {
        PeerRequest request;
        std::shared_ptr<AsyncCompletion> release = AsyncCompletion::create();
        int status = 200;
        QByteArray body;
        bool cancelled = false;
        // The last path segment is the item id, since asset paths end in "/assets/" and the id.
        QString item() const { return request.url.path().section(QLatin1Char('/'), -1); }
        QString query(const char* key) const {
            return QUrlQuery(request.url).queryItemValue(QString::fromLatin1(key));
        }
    };
    // Requests in the order they were sent. Entries stay here after they are answered or
    // cancelled, so an index keeps naming the same request, and a size that did not grow proves
    // that nothing more was asked.
    QList<std::shared_ptr<Held>> held;

    QCoro::Task<PeerResponse> send(PeerRequest request) override {
        std::shared_ptr<Held> h = hold(std::move(request));
        // The wait ends in the same way for an answer and for a cancellation; replyOf() then tells
        // the two apart by the fields of Held.
        co_await h->release->waitIgnoringFailure();
        co_return replyOf(*h);
    }

    // Status and body are stored before release is finished, because finishing it lets send() go
    // on and read them. The index must be that of a request already sent.
    void answer(int i, const QByteArray& body, int status = 200) {
        held.at(i)->status = status;
        held.at(i)->body = body;
        held.at(i)->release->finish();
    }
    QStringList items() const {
        QStringList out;
        for (const auto& h : held) {
            out << h->item();
        }
        return out;
    }

  private:
    std::shared_ptr<Held> hold(PeerRequest request) {
        auto h = std::make_shared<Held>();
        h->request = std::move(request);
        if (CancelToken* token = h->request.cancel.get()) {
            // Weak: the request holds the token, which holds this handler.
            QObject::connect(token, &CancelToken::cancelled, token,
                             [weak = std::weak_ptr<Held>(h)] {
                                 if (const std::shared_ptr<Held> held = weak.lock()) {
                                     held->cancelled = true;
                                     held->release->finish();
                                 }
                             });
        }
        // Appended before send() first suspends, so a test sees the request as soon as the call
        // that caused it returns.
        held << h;
        return h;
    }
    static PeerResponse replyOf(const Held& h) {
        // Checked before status and body: a request that was cancelled and then answered still
        // ends as cancelled, which the tests that answer after the end of the show depend on.
        if (h.cancelled) {
            throw PeerHttpError(PeerHttpErrorKind::cancelled, QStringLiteral("cancelled"),
                                h.request.url);
        }
        PeerResponse r;
        r.status = h.status;
        r.body = h.body;
        if (h.status != 200) {
            // A status other than 200 becomes an exception that carries the response along, so a
            // refusal reaches the downloads as a failure and not as a picture with an empty body.
            throw PeerHttpError(PeerHttpErrorKind::badStatus, QStringLiteral("refused"),
                                h.request.url, r);
        }
        return r;
    }
};

QString itemId(int i) {
    // Builds a list just long enough and takes its last entry: item 3 is the fourth of
    // sessionItems(4). This works because an item's id does not depend on the length of the list.
    return test::sessionItems(i + 1).at(i).id;
}

// A display with an accepted show of n items and a held source.
struct Rig {
    // Members are destroyed in reverse order, so the downloads go before the source and the
    // display whose container they were made from.
    DisplayRig display;
    std::shared_ptr<HeldSource> source = std::make_shared<HeldSource>();
    std::shared_ptr<SlideDownloads> downloads;

    explicit Rig(int n = 12, bool loop = true) {
        GallerySessionCreateDto body = test::createBody(n, std::min(n, 32));
        body.initialPresentation.loop = loop;
        display.accept(body);
        display.settle();
        // The override comes before the downloads are made, so that their requests go to the held
        // source.
        display.app->container.override(sessionTransportProvider,
                                        std::shared_ptr<SessionTransport>(source));
        downloads = makeSlideDownloads(display.app->container);
    }

    // Starts a fetch whose result lands in `out`.
    QCoro::Task<> fetch(int item, GalleryAssetVariant variant, std::optional<QByteArray>* out,
                        qint64 edge = 1920) {
        // The coroutine runs at once up to its first real wait, so a request that need not queue
        // is in the source's list when this returns. The caller must keep `out` alive until the
        // task has ended. It stays empty both while the fetch is running and when it ended without
        // a picture; isReady() on the task tells these apart.
        return fetchInto(downloads.get(), itemId(item), variant, edge, out);
    }
    // Static, with the id taken by value, so the suspended coroutine holds neither the Rig nor a
    // reference to the caller's temporary id. The downloads pointer is not used again after the
    // call, which lets a test drop the downloads while a fetch is waiting.
    static QCoro::Task<> fetchInto(SlideDownloads* downloads, QString id,
                                   GalleryAssetVariant variant, qint64 edge,
                                   std::optional<QByteArray>* out) {
        *out = co_await downloads->fetchSessionAsset(id, variant, edge);
    }
    void settle() {
        // Two passes, so that work queued while the first one ran gets its turn as well.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Ends the show, which cancels every download still under way, and lets
    // them end, so that none outlives the test.
    void endShow() {
        test::runTask(display.shows->endIncomingSession(false, false, false));
        settle();
    }
    // The show at `position`, shuffled in the order n-1 .. 0 when asked.
    void moveTo(int position, bool shuffled = false) {
        // Works on a copy of the current show and publishes it as a new state, so the move goes
        // through the session store like other changes. The show must still be there, since the
        // optional is read unchecked.
        IncomingGallerySession show = *display.incoming();
        show.state.currentIndex = position;
        if (shuffled) {
            show.state.shuffle = true;
            show.state.shuffleOrder.clear();
            // The position indexes this order and not the items: with 12 items, position 1 is item
            // 10, with item 11 before it and item 9 after it.
            for (int i = static_cast<int>(show.items.size()) - 1; i >= 0; --i) {
                show.state.shuffleOrder << i;
            }
        }
        GallerySessionState next;
        next.incoming = show;
        test::publishSessions(display.sessions(), next);
    }
};

}  // namespace

// Tests that need a show build their own Rig, so counters, cached pictures and request indexes
// start afresh in each of them.
class TestSlideDownloads : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { test::identities(); }
    void twoViewsShareOneRequestThenTheCache();
    void fiveThumbnailsTwoAtATimeInOrder();
    void thumbnailsWaitingForASlotEndWithTheDownloads();
    void distantDisplayDownloadsCancelled_data();
    void distantDisplayDownloadsCancelled();
    void jumpCommandCancelsDistantDownloads();
    void pictureAfterTheEndIsNotKept();
    void refusedPictureIsAskedForAgain();
    void edges_data();
    void edges();
    void previewEdges_data();
    void previewEdges();
    void previewBarrier_data();
    void previewBarrier();
    void neighboursPreloaded_data();
    void neighboursPreloaded();
    void preloadStops_data();
    void preloadStops();
    void preloadCancelsDistantDownloads();
    void slidePictureAfterTheEndIsNotKept();
};

void TestSlideDownloads::twoViewsShareOneRequestThenTheCache() {
    Rig rig;
    std::optional<QByteArray> a, b, c;
    auto first = rig.fetch(0, GalleryAssetVariant::display, &a);
    auto second = rig.fetch(0, GalleryAssetVariant::display, &b);
    // No settle() is needed here: both fetches have already run up to their wait, and the second
    // joined the first one's request.
    QCOMPARE(rig.source->held.size(), 1);
    rig.source->answer(0, QByteArrayLiteral("jpeg"));
    rig.settle();
    QCOMPARE(a, QByteArrayLiteral("jpeg"));
    QCOMPARE(b, QByteArrayLiteral("jpeg"));
    auto third = rig.fetch(0, GalleryAssetVariant::display, &c);
    // Compared without settle(), because a picture found in the memory cache is returned without
    // waiting.
    QCOMPARE(c, QByteArrayLiteral("jpeg"));
    QCOMPARE(rig.source->held.size(), 1);
    const SessionCounters& counters = rig.display.resources->log().counters();
    // Both of the first two fetches looked in the cache before the picture was there, so they
    // count as two misses although they shared one request. The third is the hit, and the picture
    // counts as received once.
    QCOMPARE(counters.displayMemoryMisses, 2);
    QCOMPARE(counters.displayMemoryHits, 1);
    QCOMPARE(counters.photosReceived, 1);
    QCOMPARE(rig.display.networkLines()
                 .filter(QStringLiteral("[Gallery] RECEIVE display@1920 4 B"))
                 .size(),
             1);
    const auto& h = *rig.source->held.first();
    QCOMPARE(h.request.url.path(), QStringLiteral("/tarnwell/lumora/gallery/session/") +
                                       test::kSessionId + QStringLiteral("/assets/") + itemId(0));
    QCOMPARE(h.request.headers.value("authorization"), "Bearer " + test::kToken.toUtf8());
    QVERIFY(h.request.cancel);
    // The download has a token of its own, apart from the session's, so a single picture can be
    // cancelled while the session goes on.
    QVERIFY(h.request.cancel != rig.display.resources->sessionCancel());
}

void TestSlideDownloads::fiveThumbnailsTwoAtATimeInOrder() {
    Rig rig;
    std::optional<QByteArray> out[5];
    std::vector<QCoro::Task<>> running;
    for (int i = 0; i < 5; ++i) {
        running.push_back(rig.fetch(i, GalleryAssetVariant::thumbnail, &out[i]));
    }
    // Five are asked for but two leave; items 2, 3 and 4 wait for a slot in the order they were
    // asked.
    QCOMPARE(rig.source->items(), (QStringList{itemId(0), itemId(1)}));
    // The fetch asked for edge 1920; a thumbnail is sent with 256 whatever edge was asked.
    QCOMPARE(rig.source->held.first()->query("edge"), QStringLiteral("256"));
    QCOMPARE(rig.source->held.first()->query("variant"), QStringLiteral("thumbnail"));
    // Answered out of order on purpose: the slot freed by item 1 goes to item 2 while item 0 is
    // still under way.
    rig.source->answer(1, QByteArrayLiteral("t1"));
    rig.settle();
    QCOMPARE(rig.source->items(), (QStringList{itemId(0), itemId(1), itemId(2)}));
    rig.source->answer(0, {}, 500);  // a failure gives its slot back too
    rig.settle();
    QCOMPARE(rig.downloads->runningThumbnails(), 2);
    QCOMPARE(rig.source->items(), (QStringList{itemId(0), itemId(1), itemId(2), itemId(3)}));
    // Index and item agree here because the requests left in item order. Answering item 2 lets
    // item 4 start; answering item 3 starts nothing, as the queue is then empty.
    for (int i = 2; i < 4; ++i) {
        rig.source->answer(i, QByteArrayLiteral("t"));
        rig.settle();
    }
    QCOMPARE(rig.source->held.size(), 5);
    rig.source->answer(4, QByteArrayLiteral("t"));
    rig.settle();
    QCOMPARE(rig.downloads->runningThumbnails(), 0);
    // Item 0 was refused with status 500, so its fetch ended without a picture and without
    // disturbing the others.
    QVERIFY(!out[0]);
    QCOMPARE(out[1], QByteArrayLiteral("t1"));
}

void TestSlideDownloads::thumbnailsWaitingForASlotEndWithTheDownloads() {
    Rig rig;
    std::optional<QByteArray> out[4];
    std::vector<QCoro::Task<>> running;
    for (int i = 0; i < 4; ++i) {
        running.push_back(rig.fetch(i, GalleryAssetVariant::thumbnail, &out[i]));
    }
    QCOMPARE(rig.source->held.size(), 2);
    // Drops the rig's reference while two requests are under way and two fetches are queued. From
    // here on the suspended fetches must finish without the downloads object.
    rig.downloads.reset();
    // The two waiting for a slot end at once, without a picture or a request.
    QVERIFY(running[2].isReady());
    QVERIFY(running[3].isReady());
    QVERIFY(!out[2] && !out[3]);
    QCOMPARE(rig.source->held.size(), 2);
    // The two under way end with their requests, and keep nothing.
    rig.source->answer(0, QByteArrayLiteral("t0"));
    rig.source->answer(1, {}, 500);
    rig.settle();
    QVERIFY(running[0].isReady());
    QVERIFY(running[1].isReady());
    QVERIFY(!out[0] && !out[1]);
    QCOMPARE(rig.source->held.size(), 2);
}

// Kept are the slide at the position and its direct neighbours; other display downloads are
// cancelled. Expected items are listed in the order they were started, because the test collects
// them in request order.
void TestSlideDownloads::distantDisplayDownloadsCancelled_data() {
    QTest::addColumn<QList<int>>("started");  // items with display downloads
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("shuffled");  // order: n-1 .. 0
    QTest::addColumn<QList<int>>("cancelled");
    // Position 10 keeps 9, 10 and 11, so 2, 3 and 4 go.
    QTest::newRow("a jump from 3 to 10")
        << QList<int>{2, 3, 4, 9, 10, 11} << 10 << false << QList<int>{2, 3, 4};
    // The show loops, yet item 11 does not count as the neighbour before item 0.
    QTest::newRow("no wrap at the first slide")
        << QList<int>{11, 0, 1} << 0 << false << QList<int>{11};
    QTest::newRow("no wrap at the last slide")
        << QList<int>{10, 11, 0} << 11 << false << QList<int>{0};
    // Position 1 of the order 11, 10, 9 ... is item 10, with 11 and 9 beside it. Item 0 stands at
    // the far end and goes, although its number is close to the position.
    QTest::newRow("neighbours through the shuffle order")
        << QList<int>{11, 10, 9, 0} << 1 << true << QList<int>{0};
}

void TestSlideDownloads::distantDisplayDownloadsCancelled() {
    QFETCH(QList<int>, started);
    QFETCH(int, position);
    QFETCH(bool, shuffled);
    QFETCH(QList<int>, cancelled);
    Rig rig(12, true);
    if (shuffled) {
        IncomingGallerySession show = *rig.display.incoming();
        show.state.shuffle = true;
        show.state.shuffleOrder = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
        GallerySessionState next;
        next.incoming = show;
        test::publishSessions(rig.display.sessions(), next);
    }
    std::optional<QByteArray> out[12];
    std::vector<QCoro::Task<>> running;
    for (int item : started) {
        running.push_back(rig.fetch(item, GalleryAssetVariant::display, &out[item]));
    }
    std::optional<QByteArray> thumb;
    // A thumbnail of the first started item runs alongside. In the first two rows that item's
    // display download is cancelled, which shows that its thumbnail is left alone.
    running.push_back(rig.fetch(started.first(), GalleryAssetVariant::thumbnail, &thumb));
    rig.downloads->cancelDistantSlideDownloads(position);
    rig.settle();
    QList<int> actual;
    for (const auto& h : rig.source->held) {
        if (h->cancelled) {
            QCOMPARE(h->query("variant"), QStringLiteral("display"));
            // Turns the id from the path back into the item number. An unknown id would give -1
            // and fail the comparison below.
            actual << test::sessionItems(12).indexOf(GallerySessionItem{h->item()});
        }
    }
    QCOMPARE(actual, cancelled);
    rig.endShow();
}

void TestSlideDownloads::jumpCommandCancelsDistantDownloads() {
    Rig rig;
    std::optional<QByteArray> near, far;
    auto a = rig.fetch(9, GalleryAssetVariant::display, &near);
    auto b = rig.fetch(3, GalleryAssetVariant::display, &far);
    // The cancelling is not called directly here; it has to follow from the command. After the
    // jump to 10, item 9 is the previous neighbour and stays, while item 3 is distant.
    rig.display.sessions().dispatchLocalCommand(QStringLiteral("jump"), 10);
    rig.settle();
    QVERIFY(!rig.source->held.at(0)->cancelled);
    QVERIFY(rig.source->held.at(1)->cancelled);
    rig.endShow();
}

void TestSlideDownloads::pictureAfterTheEndIsNotKept() {
    Rig rig;
    std::optional<QByteArray> out;
    auto running = rig.fetch(0, GalleryAssetVariant::display, &out);
    const QString key =
        slideDownloadKey(test::kSessionId, itemId(0), GalleryAssetVariant::display, 1920);
    // The show ends before the answer is given, so the fetch must finish empty, leave nothing in
    // the memory cache under its key and no longer be counted as under way.
    test::runTask(rig.display.shows->endIncomingSession(false, false, false));
    rig.source->answer(0, QByteArrayLiteral("late"));
    rig.settle();
    QVERIFY(!out);
    QVERIFY(!rig.display.app->container.read(renditionMemoryCacheProvider).contains(key));
    QCOMPARE(rig.downloads->downloadsUnderWay(), 0);
}

void TestSlideDownloads::refusedPictureIsAskedForAgain() {
    Rig rig;
    std::optional<QByteArray> first, second;
    auto a = rig.fetch(3, GalleryAssetVariant::display, &first);
    rig.source->answer(0, {}, 404);
    rig.settle();
    QVERIFY(!first);
    // The refusal is not remembered: the same item and edge lead to a second request at once,
    // without settle(). Only the second reply is logged as received.
    auto b = rig.fetch(3, GalleryAssetVariant::display, &second);
    QCOMPARE(rig.source->held.size(), 2);
    rig.source->answer(1, QByteArrayLiteral("ok"));
    rig.settle();
    QCOMPARE(second, QByteArrayLiteral("ok"));
    QVERIFY(rig.display.networkLines().filter(QStringLiteral("RECEIVE")).size() == 1);
}

// The asked edge goes up to the next size in use, 2000 to 2560, and is capped at 3840, so 5000
// becomes 3840. Thumbnails ignore the asked edge.
void TestSlideDownloads::edges_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("sent");
    QTest::newRow("2000 is 2560") << int(GalleryAssetVariant::display) << 2000 << "2560";
    QTest::newRow("5000 is 3840") << int(GalleryAssetVariant::display) << 5000 << "3840";
    QTest::newRow("a thumbnail is 256") << int(GalleryAssetVariant::thumbnail) << 2000 << "256";
}

void TestSlideDownloads::edges() {
    QFETCH(int, variant);
    QFETCH(int, asked);
    QFETCH(QString, sent);
    Rig rig;
    std::optional<QByteArray> out;
    auto running = rig.fetch(0, static_cast<GalleryAssetVariant>(variant), &out, asked);
    QCOMPARE(rig.source->held.size(), 1);
    QCOMPARE(rig.source->held.first()->query("edge"), sent);
    rig.endShow();
}

// The preview edge is 1920 times the ratio, rounded up and kept between 1280 and 3840: 2.5 gives
// 4800, cut to 3840; 0.5 gives 960, raised to 1280; 1.0001 gives 1920.192, so 1921. Unlike a
// download's edge it is not moved up to a fixed size, as 2400 shows.
void TestSlideDownloads::previewEdges_data() {
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("edge");
    QTest::newRow("1920 x 1.25") << 1.25 << 2400;
    QTest::newRow("1920 x 2.5") << 2.5 << 3840;
    QTest::newRow("1920 x 0.5") << 0.5 << 1280;
    QTest::newRow("1920 x 1.0001 rounds up") << 1.0001 << 1921;
}

void TestSlideDownloads::previewEdges() {
    QFETCH(double, ratio);
    QFETCH(int, edge);
    QCOMPARE(photoPreviewEdge(1920, 1080, ratio), edge);
}

void TestSlideDownloads::previewBarrier_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("alpha");
    QTest::newRow("dark theme") << true << 115;
    QTest::newRow("light theme") << false << 138;
}

void TestSlideDownloads::previewBarrier() {
    QFETCH(bool, dark);
    QFETCH(int, alpha);
    const QColor barrier = photoPreviewBarrierColor(dark);
    // rgb() leaves the transparency out, so the alpha needs its own check.
    QCOMPARE(barrier.rgb(), qRgb(0, 0, 0));
    QCOMPARE(barrier.alpha(), alpha);
}

void TestSlideDownloads::neighboursPreloaded_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("shuffled");  // order: n-1 .. 0
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<bool>("decodeFails");
    QTest::addColumn<QList<int>>("asked");  // items, in the order asked
    QTest::addColumn<int>("decoded");
    QTest::newRow("the next, then the previous")
        << 5 << false << true << false << QList<int>{6, 4} << 2;
    QTest::newRow("the first slide: only the next")
        << 0 << false << true << false << QList<int>{1} << 1;
    QTest::newRow("the last slide of a looping show: no wrap")
        << 11 << false << true << false << QList<int>{10} << 1;
    // Position 1 is item 10 in the reversed order, so the next is item 9 and the previous is item
    // 11.
    QTest::newRow("through the shuffle order")
        << 1 << true << true << false << QList<int>{9, 11} << 2;
    // An unmounted view does not stop the downloads: both neighbours are still fetched, and only
    // the decoding is left out.
    QTest::newRow("a view gone meanwhile decodes nothing")
        << 5 << false << false << false << QList<int>{6, 4} << 0;
    // The fake view notes the key of a failing decode too, so a count of 2 shows that the first
    // failure did not keep the second neighbour from being tried.
    QTest::newRow("a picture that cannot be decoded is passed over")
        << 5 << false << true << true << QList<int>{6, 4} << 2;
}

void TestSlideDownloads::neighboursPreloaded() {
    QFETCH(int, position);
    QFETCH(bool, shuffled);
    QFETCH(bool, mounted);
    QFETCH(bool, decodeFails);
    QFETCH(QList<int>, asked);
    QFETCH(int, decoded);
    Rig rig;
    // The show must already stand at the position handed to the preload, as a round stops once the
    // slide has moved on.
    rig.moveTo(position, shuffled);
    auto view = std::make_shared<test::FakeSlideView>();
    view->isMounted = mounted;
    view->failDecoding = decodeFails;
    const qint64 generation = rig.display.sessions().prefetchGeneration();
    auto preload = rig.downloads->preloadRemoteNeighbours(view, position, 2000);
    // Starting a round raises the generation at once, before a picture has arrived; this is how an
    // older round learns that it has been replaced.
    QCOMPARE(rig.display.sessions().prefetchGeneration(), generation + 1);
    // One neighbour at a time: the next request leaves once the first came.
    for (int answered = 0; answered < rig.source->held.size(); ++answered) {
        QCOMPARE(rig.source->held.size(), answered + 1);
        QCOMPARE(rig.source->held.at(answered)->query("variant"), QStringLiteral("display"));
        QCOMPARE(rig.source->held.at(answered)->query("edge"), QStringLiteral("2560"));
        // Read as bytes, never as JSON, up to what a picture of that edge takes.
        const PeerReplyLimits& limits = rig.source->held.at(answered)->request.reply;
        QCOMPARE(limits.body, PeerReplyBody::bytes);
        QCOMPARE(limits.maxBytes, receivedPictureMaxBytes(2560));
        rig.source->answer(answered, QByteArrayLiteral("jpeg"));
        rig.settle();
    }
    QStringList ids;
    for (int item : asked) {
        ids << itemId(item);
    }
    // The loop alone would also pass with too few requests, so the full list and its order are
    // compared here.
    QCOMPARE(rig.source->items(), ids);
    QCOMPARE(view->decodedKeys.size(), decoded);
    if (decoded > 0) {
        QCOMPARE(view->decodedKeys.first(), slideDownloadKey(test::kSessionId, ids.first(),
                                                             GalleryAssetVariant::display, 2560));
        // Decoded for the edge it was asked at.
        QCOMPARE(view->decodedEdges.first(), 2560);
    }
    QVERIFY(preload.isReady());
}

void TestSlideDownloads::preloadStops_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("the slide moved on") << 0;
    QTest::newRow("a newer round started") << 1;
    QTest::newRow("the show ended") << 2;
}

// Each change happens while the first neighbour, item 6, is still under way. Its answer must then
// neither be decoded nor be followed by a request for item 4, and the round must still come to its
// end.
void TestSlideDownloads::preloadStops() {
    QFETCH(int, change);
    Rig rig;
    rig.moveTo(5);
    auto view = std::make_shared<test::FakeSlideView>();
    auto preload = rig.downloads->preloadRemoteNeighbours(view, 5, 1920);
    QCOMPARE(rig.source->held.size(), 1);
    switch (change) {
        case 0:
            rig.moveTo(6);
            break;
        case 1:
            rig.display.sessions().raisePrefetchGeneration();
            break;
        default:
            test::runTask(rig.display.shows->endIncomingSession(false, false, false));
            break;
    }
    rig.source->answer(0, QByteArrayLiteral("jpeg"));
    rig.settle();
    QCOMPARE(rig.source->held.size(), 1);
    QVERIFY(view->decodedKeys.isEmpty());
    QVERIFY(preload.isReady());
}

void TestSlideDownloads::preloadCancelsDistantDownloads() {
    Rig rig;
    std::optional<QByteArray> far;
    auto running = rig.fetch(2, GalleryAssetVariant::display, &far);
    rig.moveTo(10);
    auto view = std::make_shared<test::FakeSlideView>();
    auto preload = rig.downloads->preloadRemoteNeighbours(view, 10, 1920);
    rig.settle();
    QVERIFY(rig.source->held.at(0)->cancelled);
    // Index 0 is the distant fetch of item 2, so index 1 is the preload's first request, the slide
    // after position 10. Item 9 is not asked for yet, because item 11 has not been answered.
    QCOMPARE(rig.source->held.at(1)->item(), itemId(11));
    QVERIFY(!rig.source->held.at(1)->cancelled);
    rig.endShow();
}

void TestSlideDownloads::slidePictureAfterTheEndIsNotKept() {
    Rig rig;
    auto view = std::make_shared<test::FakeSlideView>();
    // Declared after the rig and the view, so it is destroyed first; it is given references to the
    // rig's downloads and clock.
    RemoteSlideImageState slide(*rig.downloads, *rig.display.clock, view);
    RemoteSlideConfig config;
    config.opaqueId = itemId(0);
    slide.configure(config);
    QCOMPARE(rig.source->held.size(), 2);  // the picture and its thumbnail
    test::runTask(rig.display.shows->endIncomingSession(false, false, false));
    rig.source->answer(0, QByteArrayLiteral("late"));
    rig.settle();
    const QString key =
        slideDownloadKey(test::kSessionId, itemId(0), GalleryAssetVariant::display, 1920);
    QVERIFY(!rig.display.app->container.read(renditionMemoryCacheProvider).contains(key));
    // The slide must see its fetch as finished, not as still loading, and have no bytes to show.
    QVERIFY(slide.fetchFinished());
    QVERIFY(!slide.displayBytes());
}

QTEST_MAIN(TestSlideDownloads)
#include "tst_slide_downloads.moc"
