/*
 * Checks the values that describe a running gallery show and the rules they keep. Two builders
 * plant a known token in otherwise ordinary records, and the text tests then search every printed
 * form for it. Further tests cover how a stored index becomes a valid slide, how settings become a
 * presentation and then a starting display state, and how copyWith derives a new session state
 * while allowing one show at most. The last ones cover the item map with its capped initial list,
 * and the status and code of each session error.
 */
#include <QTest>
#include <climits>
#include <functional>

#include "app/session/display_state.h"
#include "app/session/session_records.h"
#include "app/session/session_wire.h"
#include "tests/support/session_builders.h"

using namespace vf;

namespace {

// Has 43 characters like a generated token, and mixes upper and lower case so that the lower-case
// comparison below really differs.
const QString kPlantedToken = QStringLiteral("PLANTEDsecretTOKENvalue_0123456789-abcdefgh");
const QString kSessionId = QStringLiteral("5f1c0e9a2b7d4c3e8a6f1b2c3d4e5f60");

// The list and the map describe the same two items; the map only adds the opaque ids a1 and b2.
OutgoingGallerySession outgoingWithToken() {
    OutgoingGallerySession out;
    out.sessionId = kSessionId;
    out.token = SessionToken(kPlantedToken);
    out.items = test::galleryItems(2);
    out.itemsById =
        OpaqueItemMap({{QStringLiteral("a1"), out.items[0]}, {QStringLiteral("b2"), out.items[1]}});
    return out;
}

// Takes the show from the shared builder and overwrites its id and token, so that the text tests
// know what to look for.
IncomingGallerySession incomingWithToken() {
    IncomingGallerySession in = test::incomingShow(3, 3);
    in.sessionId = kSessionId;
    in.token = SessionToken(kPlantedToken);
    return in;
}

}  // namespace

class TestSessionRecords : public QObject {
    Q_OBJECT
  private slots:
    void tokenNeverInTextForms_data();
    void tokenNeverInTextForms();
    void tokenComparison();
    void shownSlideIsAlwaysValid_data();
    void shownSlideIsAlwaysValid();
    void shownSlideOfAPeerState();
    void displayStateEqualityCoversEveryField();
    void startingStates();
    void copyWithKeepsSetsAndClears();
    void atMostOneShow();
    void opaqueItemMap();
    void sessionExceptions();
};

void TestSessionRecords::tokenNeverInTextForms_data() {
    QTest::addColumn<QString>("text");
    // The rows store finished text, so every toString runs while the table is being filled and the
    // test slot only inspects the results.
    QTest::newRow("outgoing") << outgoingWithToken().toString();
    QTest::newRow("incoming") << incomingWithToken().toString();
    // The two state rows check that printing a session inside the enclosing state does not bring
    // its token back.
    QTest::newRow("state with outgoing")
        << GallerySessionState{.outgoing = outgoingWithToken()}.toString();
    QTest::newRow("state with incoming")
        << GallerySessionState{.incoming = incomingWithToken()}.toString();
    GallerySessionCreateDto body;
    body.sessionId = kSessionId;
    body.token = SessionToken(kPlantedToken);
    QTest::newRow("create body") << body.toString();
    // The body is written to JSON, completed with three more fields and read back by the field
    // check, so the printed record is one that came in through parsing.
    Json json = createBodyToJson(body);
    json["sourcePort"] = 41287;
    json["itemCount"] = 3;
    json["sourceAlias"] = "Source";
    QTest::newRow("checked create fields") << checkCreateBodyFields(json).toString();
    QTest::newRow("token itself") << SessionToken(kPlantedToken).toString();
}

void TestSessionRecords::tokenNeverInTextForms() {
    QFETCH(QString, text);
    QVERIFY2(!text.contains(kPlantedToken), qPrintable(text));
    // Searching for the first 12 characters as well catches a text form that merely shortens the
    // token.
    QVERIFY(!text.contains(kPlantedToken.left(12)));
    // The bare token prints just a placeholder in angle brackets. Every other row must show the
    // session id and the redaction mark, since an empty text would pass the two checks above.
    if (!text.startsWith(QLatin1Char('<'))) {
        QVERIFY2(text.contains(kSessionId), qPrintable(text));  // a real text form
        QVERIFY(text.contains(QStringLiteral("token: <redacted>")));
    }
}

void TestSessionRecords::tokenComparison() {
    const SessionToken token(kPlantedToken);
    QVERIFY(token.matches(kPlantedToken));
    // Matching is exact: one character more, one character less, another case and an empty text
    // are all refused.
    QVERIFY(!token.matches(kPlantedToken + QLatin1Char('x')));
    QVERIFY(!token.matches(kPlantedToken.left(kPlantedToken.size() - 1)));
    QVERIFY(!token.matches(kPlantedToken.toLower()));
    QVERIFY(!token.matches(QString()));
    // Unlike toString, reveal returns the full text, so its result must not go into log lines or
    // messages.
    QCOMPARE(token.reveal(), kPlantedToken);
    // An empty token prints differently from a hidden one, so a text form still tells whether a
    // token was set.
    QCOMPARE(SessionToken().toString(), QStringLiteral("<none>"));
}

void TestSessionRecords::shownSlideIsAlwaysValid_data() {
    QTest::addColumn<int>("currentIndex");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("itemIndex");
    // Five items; the shuffled order is 3, 0, 4, 1, 2.
    QTest::newRow("-1") << -1 << false << 0 << 0;
    // The index is first clamped to position 0, and the order then maps that position to item 3.
    QTest::newRow("-1 shuffled") << -1 << true << 0 << 3;
    QTest::newRow("n") << 5 << false << 4 << 4;
    // Five items end at position 4, so index 5 is clamped to 4 and the order gives item 2.
    QTest::newRow("n shuffled") << 5 << true << 4 << 2;
    QTest::newRow("10^9") << 1000000000 << false << 4 << 4;
    QTest::newRow("10^9 shuffled") << 1000000000 << true << 4 << 2;
    QTest::newRow("INT_MIN shuffled") << INT_MIN << true << 0 << 3;
    QTest::newRow("inside") << 2 << false << 2 << 2;
    // An index in range keeps its position, and entry 2 of the order is item 4.
    QTest::newRow("inside shuffled") << 2 << true << 2 << 4;
}

void TestSessionRecords::shownSlideIsAlwaysValid() {
    QFETCH(int, currentIndex);
    QFETCH(bool, shuffle);
    QFETCH(int, position);
    QFETCH(int, itemIndex);
    GalleryDisplayState s;
    s.currentIndex = currentIndex;
    s.shuffle = shuffle;
    s.shuffleOrder = shuffle ? QList<int>{3, 0, 4, 1, 2} : QList<int>{};
    // The parentheses keep the macro from splitting its arguments at the comma inside the braces.
    QCOMPARE(shownSlide(s, 5), (ShownSlide{position, itemIndex}));
    // Without items there is no position to clamp to, so the result is empty and callers have to
    // test it before use.
    QVERIFY(!shownSlide(s, 0));
    // The item of a position follows the same mapping.
    QCOMPARE(itemIndexAtPosition(s, position, 5), itemIndex);
    // This lookup does not clamp as shownSlide does: a position just outside either end gives no
    // item.
    QVERIFY(!itemIndexAtPosition(s, 5, 5));
    QVERIFY(!itemIndexAtPosition(s, -1, 5));
}

void TestSessionRecords::shownSlideOfAPeerState() {
    // The readers keep whatever index a peer sends.
    const GalleryDisplayState s = displayStateFromJson(
        Json::parse(R"({"currentIndex":1e12,"shuffle":true,"shuffleOrder":[2,0,1]})"), 3);
    // 1e12 is more than a 32-bit int can hold, yet it still ends at the last position, 2, where
    // the order [2,0,1] names item 1.
    QCOMPARE(shownSlide(s, 3), (ShownSlide{2, 1}));
    // An order that does not fit the item count maps positions to themselves.
    GalleryDisplayState stale = s;
    stale.currentIndex = 1;
    // The order has three entries for five items and is ignored. Had it been used, position 1
    // would have given item 0.
    QCOMPARE(shownSlide(stale, 5), (ShownSlide{1, 1}));
    // The length fits now, but 7 is no valid index among three items. The whole order is dropped,
    // even though the entry at position 1 is valid by itself.
    stale.shuffleOrder = {2, 0, 7};
    QCOMPARE(shownSlide(stale, 3), (ShownSlide{1, 1}));
}

void TestSessionRecords::displayStateEqualityCoversEveryField() {
    GalleryDisplayState base;
    base.shuffle = true;
    base.shuffleOrder = {1, 0, 2};
    // Each entry alters one field to a value that base does not have; an entry that repeated the
    // base value would fail the check. The list is kept by hand, so a field added to the state
    // needs its own entry here.
    const QList<std::function<void(GalleryDisplayState&)>> changes{
        [](auto& s) { s.currentIndex = 1; },
        [](auto& s) { s.playing = true; },
        [](auto& s) { s.intervalSeconds = 6; },
        [](auto& s) { s.loop = false; },
        [](auto& s) { s.transitionType = SlideshowTransitionType::fade; },
        [](auto& s) { s.fullscreen = true; },
        [](auto& s) { s.revision = 1; },
        [](auto& s) { s.shuffle = false; },
        [](auto& s) {
            s.shuffleOrder = {1, 2, 0};
        },
        [](auto& s) { s.orderRevision = 1; },
    };
    for (const auto& change : changes) {
        // A fresh copy for each change keeps the difference to a single field.
        GalleryDisplayState other = base;
        change(other);
        QVERIFY(!sameDisplayState(base, other));
    }
    // A plain copy would share its list storage with base. Assigning a new list makes sure that
    // the elements are compared and not the storage.
    GalleryDisplayState copy = base;
    copy.shuffleOrder = QList<int>{1, 0, 2};  // equal elements, another list
    QVERIFY(sameDisplayState(base, copy));
}

void TestSessionRecords::startingStates() {
    SettingsState settings;
    settings.slideshowAutoplay = false;
    settings.slideshowInterval = 17;
    settings.slideshowTransitionType = SlideshowTransitionType::zoom;
    settings.slideshowLoop = false;
    settings.slideshowShuffle = true;
    settings.slideshowFullscreen = true;
    const GalleryPresentation p = presentationFromSettings(settings);
    QCOMPARE(p, (GalleryPresentation{false, 17, SlideshowTransitionType::zoom, false, true, true}));

    // The second argument gates fullscreen: the state starts fullscreen only if both the
    // presentation and this argument say so. The three combinations checked here give true, false
    // and false.
    GalleryDisplayState s = displayStateFromPresentation(p, true);
    QCOMPARE(s.currentIndex, 0);
    QCOMPARE(s.playing, false);
    QCOMPARE(s.intervalSeconds, 17);
    QCOMPARE(s.loop, false);
    QCOMPARE(s.transitionType, SlideshowTransitionType::zoom);
    QCOMPARE(s.fullscreen, true);
    QCOMPARE(s.revision, qint64(0));
    QCOMPARE(s.shuffle, false);  // applied afterwards, by the initial shuffle
    QVERIFY(s.shuffleOrder.isEmpty());
    QCOMPARE(s.orderRevision, qint64(0));
    QCOMPARE(displayStateFromPresentation(p, false).fullscreen, false);
    GalleryPresentation windowed = p;
    windowed.fullscreen = false;
    QCOMPARE(displayStateFromPresentation(windowed, true).fullscreen, false);
}

void TestSessionRecords::copyWithKeepsSetsAndClears() {
    const GallerySessionState empty;
    QVERIFY(!empty.hasAnyShow());
    // copyWith returns a new state and leaves its source alone, which is why empty can serve again
    // below as the expected value.
    const GallerySessionState withLocal = empty.copyWith({.local = test::localShow(3)});
    QVERIFY(withLocal.local && !withLocal.incoming && !withLocal.outgoing);

    // An absent member keeps what is there.
    LocalGalleryShow moved = *withLocal.local;
    moved.state.currentIndex = 2;
    const GallerySessionState replaced = withLocal.copyWith({.local = moved});
    QCOMPARE(replaced.local->state.currentIndex, 2);
    // A change set with nothing in it gives back an equal state.
    QCOMPARE(withLocal.copyWith({}), withLocal);

    // Clearing needs a flag of its own because a member left out means keep, so leaving out local
    // could not also mean remove.
    const GallerySessionState cleared = replaced.copyWith({.clearLocal = true});
    QCOMPARE(cleared, empty);
    // Clearing one show and setting another in the same copy is allowed.
    const GallerySessionState swapped =
        replaced.copyWith({.incoming = test::incomingShow(2, 2), .clearLocal = true});
    // The rule of one show is applied to the result, not to the steps: the local show goes as the
    // incoming one arrives. Without clearLocal the same call throws, as the next test shows.
    QVERIFY(swapped.incoming && !swapped.local);
}

void TestSessionRecords::atMostOneShow() {
    const GallerySessionState withLocal{.local = test::localShow(3)};
    // A second show is refused with an exception and does not silently replace the first one.
    QVERIFY_THROWS_EXCEPTION(GallerySessionInvariantError,
                             withLocal.copyWith({.incoming = test::incomingShow(2, 2)}));
    QVERIFY_THROWS_EXCEPTION(GallerySessionInvariantError,
                             withLocal.copyWith({.outgoing = outgoingWithToken()}));
    // Filling the struct directly runs no check, so a state with two shows can exist until
    // checkInvariant is called. Code that builds a state this way has to call it.
    const GallerySessionState two{.incoming = test::incomingShow(2, 2),
                                  .local = test::localShow(1)};
    QVERIFY_THROWS_EXCEPTION(GallerySessionInvariantError, two.checkInvariant());
}

void TestSessionRecords::opaqueItemMap() {
    const auto items = test::galleryItems(3);
    // The id cc appears twice and the first entry wins, so four entries become three. The map
    // keeps the order of insertion, cc, aa, bb, and does not sort.
    const OpaqueItemMap map({{QStringLiteral("cc"), items[0]},
                             {QStringLiteral("aa"), items[1]},
                             {QStringLiteral("cc"), items[2]},
                             {QStringLiteral("bb"), items[2]}});
    QCOMPARE(map.size(), 3);
    QCOMPARE(map.entries()[0].opaqueId, QStringLiteral("cc"));
    QCOMPARE(map.entries()[1].opaqueId, QStringLiteral("aa"));
    QCOMPARE(map.entries()[2].opaqueId, QStringLiteral("bb"));
    QCOMPARE(*map.find(QStringLiteral("cc")), items[0]);
    // Opaque ids are compared with case, and an unknown id gives an empty result that must be
    // tested before it is dereferenced.
    QVERIFY(!map.find(QStringLiteral("CC")));

    QList<OpaqueItemMap::Entry> entries;
    for (int i = 0; i < 40; ++i) {
        // Pads the counter with zeros to 32 hex digits, so 31 becomes thirty zeros followed by 1f.
        // The ids have to differ, because the map would drop repeats and fall short of 40 entries.
        entries.append({QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')), items[0]});
    }
    const auto initial = initialSessionItems(OpaqueItemMap(entries));
    // Only the first 32 of the 40 entries are taken, in map order, so the last one is entry 31.
    QCOMPARE(initial.size(), 32);
    QCOMPARE(initial.first().id, entries.first().opaqueId);
    QCOMPARE(initial.last().id, entries[31].opaqueId);
}

void TestSessionRecords::sessionExceptions() {
    // Several errors share a status: 400 stands for three of them, 403 and 409 for two each. Only
    // the code text tells them apart, so each factory is checked for both.
    const QList<std::pair<GallerySessionException, std::pair<int, const char*>>> all{
        {GallerySessionException::sessionBusy(), {409, "session-busy"}},
        {GallerySessionException::startShowNotAllowed(), {403, "start-show-not-allowed"}},
        {GallerySessionException::initialPresentationInvalid(),
         {400, "initial-presentation-invalid"}},
        {GallerySessionException::initialItemsInvalid(), {400, "initial-items-invalid"}},
        {GallerySessionException::sessionNotFound(), {404, "session-not-found"}},
        {GallerySessionException::controlShowNotAllowed(), {403, "control-show-not-allowed"}},
        {GallerySessionException::invalidCommand(), {400, "invalid-command"}},
        {GallerySessionException::shuffleUnavailable(), {409, "shuffle-unavailable"}},
    };
    for (const auto& [error, expected] : all) {
        QCOMPARE(error.status(), expected.first);
        QCOMPARE(error.code(), QLatin1String(expected.second));
    }
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSessionRecords)
#include "tst_session_records.moc"
