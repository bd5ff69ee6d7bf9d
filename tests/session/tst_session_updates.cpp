#include <QSignalSpy>
#include <QTest>

#include "app/session/gallery_session_notifier.h"
#include "tests/support/fake_clock.h"
#include "tests/support/session_builders.h"
#include "tests/support/session_fakes.h"
#include "tests/support/session_state_for_tests.h"

using namespace vf;

namespace {

const QString kOtherId = QStringLiteral("0f9e8d7c6b5a49382716a5b4c3d2e1f0");

struct Rig {
    GallerySessionNotifier sessions{std::make_shared<test::SeededRandom>(3),
                                    std::make_shared<test::FakeClock>()};
};

OutgoingGallerySession outgoingShow(const QString& id) {
    OutgoingGallerySession show;
    show.sessionId = id;
    show.items = test::galleryItems(2);
    return show;
}

// Starts a show of the kind, updates it by `id` and reports whether the
// update was taken and the index the show holds afterwards.
std::pair<bool, int> startAndUpdate(Rig& rig, const QString& kind, const QString& startedId,
                                    const QString& id) {
    const auto moveTo3 = [](auto& show) { show.state.currentIndex = 3; };
    if (kind == QStringLiteral("outgoing")) {
        rig.sessions.startOutgoing(outgoingShow(startedId));
        const bool taken = rig.sessions.updateOutgoing(id, moveTo3);
        return {taken, rig.sessions.state().outgoing->state.currentIndex};
    }
    if (kind == QStringLiteral("incoming")) {
        IncomingGallerySession show = test::incomingShow(4, 4);
        show.sessionId = startedId;
        rig.sessions.startIncoming(show);
        const bool taken = rig.sessions.updateIncoming(id, moveTo3);
        return {taken, rig.sessions.state().incoming->state.currentIndex};
    }
    LocalGalleryShow show = test::localShow(4);
    show.id = startedId;
    rig.sessions.startLocal(show);
    const bool taken = rig.sessions.updateLocal(id, moveTo3);
    return {taken, rig.sessions.state().local->state.currentIndex};
}

}  // namespace

class TestSessionUpdates : public QObject {
    Q_OBJECT
  private slots:
    void updateTakesOnlyTheSameShow_data();
    void updateTakesOnlyTheSameShow();
    void updateWithoutAShowPublishesNothing();
    void startRefusesASecondKind();
};

void TestSessionUpdates::updateTakesOnlyTheSameShow_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("replaced");
    for (const char* kind : {"outgoing", "incoming", "local"}) {
        QTest::addRow("%s, same show", kind) << QString::fromLatin1(kind) << false;
        QTest::addRow("%s, replaced", kind) << QString::fromLatin1(kind) << true;
    }
}

// A show's code that resumes after a wait updates by the id it started
// with: once another show took the place, nothing is changed or published.
void TestSessionUpdates::updateTakesOnlyTheSameShow() {
    QFETCH(QString, kind);
    QFETCH(bool, replaced);
    const QString first = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90");
    Rig rig;
    QSignalSpy changed(&rig.sessions, &GallerySessionNotifier::changed);
    const auto [taken, index] = startAndUpdate(rig, kind, replaced ? kOtherId : first, first);
    QCOMPARE(taken, !replaced);
    QCOMPARE(index, replaced ? 0 : 3);
    QCOMPARE(changed.count(), replaced ? 1 : 2);
}

void TestSessionUpdates::updateWithoutAShowPublishesNothing() {
    Rig rig;
    rig.sessions.startOutgoing(outgoingShow(kOtherId));
    rig.sessions.removeOutgoing();
    QSignalSpy changed(&rig.sessions, &GallerySessionNotifier::changed);
    QVERIFY(!rig.sessions.updateOutgoing(kOtherId, [](auto& show) { show.preparing = false; }));
    QVERIFY(!rig.sessions.updateIncoming(kOtherId, [](auto& show) { show.itemCount = 1; }));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!rig.sessions.state().hasAnyShow());
}

void TestSessionUpdates::startRefusesASecondKind() {
    Rig rig;
    rig.sessions.startLocal(test::localShow(2));
    QVERIFY_THROWS_EXCEPTION(GallerySessionInvariantError,
                             rig.sessions.startOutgoing(outgoingShow(kOtherId)));
    QVERIFY(rig.sessions.state().local);
    QVERIFY(!rig.sessions.state().outgoing);
}

QTEST_GUILESS_MAIN(TestSessionUpdates)
#include "tst_session_updates.moc"
