// The check before recent shows are loaded: the question about missing
// photos, a cancel that changes nothing, and their removal once confirmed.
#include <QTest>

#include "app/gallery/availability/gallery_availability.h"
#include "app/library/gallery_library_notifier.h"
#include "app/ui/recent/recent_albums_check.h"
#include "tests/library/library_fakes.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/scripted_screens.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// What the check before loading works on: the renditions' checks, a
// library and scripted screens.
struct LoadingCheck {
    // Each member is built from those above it, the checks from the rig's renditions and the
    // screens from the container, so their order matters. A RecentAlbumsCheck made by check()
    // works on these members and must not be used after the fixture is gone.
    test::RenditionRig rig;
    GalleryAvailability checks{*rig.renditions};
    test::LibraryFixture fixture;
    GalleryLibraryNotifier& library = fixture.open();
    AppContainer container;
    test::ScriptedScreens screens{container};

    // The callback always answers true, so these tests cover only that answer.
    RecentAlbumsCheck check() {
        return RecentAlbumsCheck{checks, library, screens, [] { return true; },
                                 englishUnavailablePhotosTexts()};
    }
};

}  // namespace

class TestRecentAlbumsCheck : public QObject {
    Q_OBJECT
  private slots:
    void checkBeforeLoadingAsksAndCancelChangesNothing();
    void checkBeforeLoadingRemovesWhenConfirmed();
};

void TestRecentAlbumsCheck::checkBeforeLoadingAsksAndCancelChangesNothing() {
    LoadingCheck f;
    GalleryLibraryNotifier& library = f.library;
    test::ScriptedScreens& screens = f.screens;
    test::RenditionRig& rig = f.rig;
    screens.questionAnswer = false;
    // Gives F1 to F4, and S1 to S3 below. The first two of each are added to the photo library,
    // which leaves 2 + 1 = 3 missing.
    const QList<GalleryItem> first = test::assetItems(4, QStringLiteral("F"));
    const QList<GalleryItem> second = test::assetItems(3, QStringLiteral("S"));
    for (const GalleryItem& item : first.mid(0, 2) + second.mid(0, 2)) {
        rig.library->addAsset(*item.assetId);  // F3, F4 and S3 are gone
    }
    test::runTask(library.recordShowInRecent(first, QStringLiteral("A"), DeviceType::Linux, {}));
    test::runTask(library.recordShowInRecent(second, QStringLiteral("B"), DeviceType::Linux,
                                             QStringLiteral("fp-b")));
    // Taken after both shows are recorded, so comparing with it reveals any change made by the
    // check, be it to the albums or to the working selection.
    const GalleryLibraryState before = library.state();
    RecentAlbumsCheck check = f.check();

    const auto loaded = test::runTask(verifyRecentAlbumsBeforeLoading(check, before.history));
    // No value means "do not load", which callers can tell from a load that found no photos.
    QCOMPARE(loaded, std::nullopt);
    QCOMPARE(screens.dialogs,
             QStringList{QStringLiteral(
                 "Remove unavailable photos?|The selection contains 3 unavailable photos.")});
    QCOMPARE(library.state(), before);
    QVERIFY(screens.infos.isEmpty() && screens.errors.isEmpty());

    // One album alone is named as the album; a dismissed question also abandons.
    screens.questionAnswer = std::nullopt;
    // Found by its four photos and not by position, so the test does not depend on which show is
    // listed first.
    const auto withFour =
        std::find_if(before.history.begin(), before.history.end(),
                     [](const RecentAlbum& a) { return a.orderedItems.size() == 4; });
    QVERIFY(withFour != before.history.end());
    // Of this album F3 and F4 are missing, so the message counts 2, without S3 from the other one.
    QCOMPARE(test::runTask(verifyRecentAlbumsBeforeLoading(check, {*withFour})), std::nullopt);
    QCOMPARE(
        screens.dialogs.last(),
        QStringLiteral("Remove unavailable photos?|This album contains 2 unavailable photos."));
    QCOMPARE(library.state(), before);
}

void TestRecentAlbumsCheck::checkBeforeLoadingRemovesWhenConfirmed() {
    LoadingCheck f;
    GalleryLibraryNotifier& library = f.library;
    // No answer is scripted in this test: it relies on the fake's default being a confirmation.
    test::ScriptedScreens& screens = f.screens;
    test::RenditionRig& rig = f.rig;
    // F2 is never added to the photo library, so it is the one that has to go.
    const QList<GalleryItem> photos = test::assetItems(3, QStringLiteral("F"));
    rig.library->addAsset(QStringLiteral("F1"));
    rig.library->addAsset(QStringLiteral("F3"));
    test::runTask(library.recordShowInRecent(photos, QStringLiteral("A"), DeviceType::Linux, {}));
    const RecentAlbum album = library.state().history.first();
    RecentAlbumsCheck check = f.check();

    const auto loaded = test::runTask(verifyRecentAlbumsBeforeLoading(check, {album}));
    QVERIFY(loaded);
    // The result maps each album's id to the photos left, in their old order. An id that was
    // absent would give an empty list and fail here.
    QCOMPARE(loaded->value(album.id), (QList<GalleryItem>{photos[0], photos[2]}));
    QCOMPARE(screens.dialogs,
             QStringList{QStringLiteral(
                 "Remove unavailable photos?|This album contains 1 unavailable photo.")});
    QCOMPARE(screens.infos, QStringList{QStringLiteral("Unavailable photos removed")});
    // The removal also reaches the stored album, not just the returned list, so F2 is not asked
    // about again at the next load.
    QCOMPARE(library.state().history.first().orderedItems,
             (QList<GalleryItem>{photos[0], photos[2]}));
    // The album keeps its id: it is changed in place and not recorded as a new one.
    QCOMPARE(library.state().history.first().id, album.id);
}

QTEST_GUILESS_MAIN(TestRecentAlbumsCheck)
#include "tst_recent_albums_check.moc"
