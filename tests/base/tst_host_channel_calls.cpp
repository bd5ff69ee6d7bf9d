/*
 * Checks calls to the host over a HostChannel and what callers make of the replies: the list of
 * network interfaces with its fallback, whether the window is on top, and centring. FakeChannel
 * gives a configured reply, while HoldingChannel keeps the callbacks so that a test can answer
 * late or not at all; test::runTask delivers a coroutine's result or exception to the test. The
 * last test closes the host calls while callers are still waiting and follows them through Waiter
 * and FrameEnd.
 */
#include <QTest>
#include <QTimer>

#include "app/base/host_channel_calls.h"
#include "app/desktop/app_window_calls.h"
#include "app/net/netstate/host_network_interfaces.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// A channel that answers every call with one configured reply, either
// during the call or later from the event loop.
class FakeChannel : public HostChannel {
  public:
    // A test that sets no reply gets a host that does not know the method, which is one way into
    // the fallback.
    HostReply reply = HostReply::notImplemented();
    bool answerDuringCall = false;
    // Records the calls in order, so a test can also show that the host was not asked.
    QStringList methods;

    void invokeMethod(const QString& method, const QVariant& arguments,
                      ReplyCallback callback) override {
        methods << method;
        lastArguments = arguments;
        if (answerDuringCall) {
            // Calls back before invokeMethod has returned, so the caller must cope with a reply
            // that arrives before it waits.
            callback(reply);
        } else {
            // Copies the reply now; changing the field before the event loop runs does not alter
            // an answer already on its way.
            QTimer::singleShot(0, [callback, r = reply] { callback(r); });
        }
    }
    QVariant lastArguments;
};

// A channel that keeps every call unanswered until the test answers it.
class HoldingChannel : public HostChannel {
  public:
    // In call order, so index 1 is the second caller. Calling an entry does not remove it, and it
    // can be called again.
    QList<ReplyCallback> held;

    void invokeMethod(const QString&, const QVariant&, ReplyCallback callback) override {
        held << std::move(callback);
    }
};

// What became of one caller that waits for the host.
struct Waiter {
    bool ended = false;  // its frame was destroyed
    bool answered = false;
    // Stays empty unless the call threw, so a caller that ended has either this or answered set.
    std::optional<HostCallError::Kind> failure;
};

// Owned by a caller's frame: tells when the frame is destroyed.
struct FrameEnd {
    // Not owned: the Waiter must outlive the frame, since the destructor writes to it.
    Waiter* waiter;
    ~FrameEnd() { waiter->ended = true; }
};

// Left running, as the screens leave their loads.
QCoro::Task<> waitForHost(HostChannel* channel, Waiter* waiter) {
    // A local of the coroutine, so its destructor runs whether the body ends with an answer, ends
    // with a caught error, or the suspended frame is destroyed.
    FrameEnd end{waiter};
    try {
        auto call = invokeHostMethod(channel, QStringLiteral("isAppWindowOnTop"));
        co_await call;
        waiter->answered = true;
    } catch (const HostCallError& e) {
        waiter->failure = e.kind();
    }
}

class FakeLister : public NetworkInterfaceLister {
  public:
    QList<NetworkInterface> interfaces;
    bool fail = false;
    QCoro::Task<QList<NetworkInterface>> listNetworkInterfaces() override {
        if (fail) {
            // Thrown inside a coroutine, so the failure reaches whoever awaits the task.
            throw std::runtime_error("listing failed");
        }
        co_return interfaces;
    }
};

// Three independent answers, so a row can combine states freely, such as focused while hidden.
class FakeWindow : public AppWindowQueries {
  public:
    bool visible = true, minimized = false, focused = false;
    bool isVisible() const override { return visible; }
    bool isMinimized() const override { return minimized; }
    bool isFocused() const override { return focused; }
};

// Builds an entry with all six keys; index 2 gives the name eth2. isUp and isPreferred differ, so
// mixing them up would show in the result. The prefix is a QVariant, so it need not be an integer.
QVariantMap hostEntry(const QString& address, int index, QVariant prefix = 24) {
    return {{QStringLiteral("address"), address},
            {QStringLiteral("interfaceName"), QStringLiteral("eth%1").arg(index)},
            {QStringLiteral("interfaceIndex"), index},
            {QStringLiteral("prefixLength"), prefix},
            {QStringLiteral("isUp"), true},
            {QStringLiteral("isPreferred"), false}};
}

// Works on its own copy, so the entry passed in stays complete for the other rows.
QVariantMap without(QVariantMap map, const char* key) {
    map.remove(QString::fromLatin1(key));
    return map;
}

QVariantMap with(QVariantMap map, const char* key, const QVariant& value) {
    map.insert(QString::fromLatin1(key), value);
    return map;
}

// The listing of the fallback cases and what it turns into.
const QList<NetworkInterface> kListing = {
    {QStringLiteral("enp3s0"), 2, {QStringLiteral("192.168.1.20"), QStringLiteral("fd00::5")}},
    {QStringLiteral("wlp2s0"), 3, {QStringLiteral("10.0.0.5")}},
};
// One result for each address, in listing order, so the two addresses of enp3s0 give two. The
// listing knows no prefix length, hence nullopt, and both flags are true, which sets these apart
// from the host's entries.
const QList<InterfaceAddress> kFallback = {
    {QStringLiteral("192.168.1.20"), QStringLiteral("enp3s0"), 2, std::nullopt, true, true},
    {QStringLiteral("fd00::5"), QStringLiteral("enp3s0"), 2, std::nullopt, true, true},
    {QStringLiteral("10.0.0.5"), QStringLiteral("wlp2s0"), 3, std::nullopt, true, true},
};

}  // namespace

Q_DECLARE_METATYPE(HostReply)

class TestHostChannelCalls : public QObject {
    Q_OBJECT
  private slots:
    void hostInterfaces_data();
    void hostInterfaces();
    void missingChannelTakesTheFallback();
    void fallbackFailureReachesTheCaller();
    void onTop_data();
    void onTop();
    void centringIgnoresEveryOutcome();
    void invokeHostMethodResults();
    // Last: the quit holds for the rest of the process.
    void waitingCallersEndAtQuit();
};

void TestHostChannelCalls::hostInterfaces_data() {
    QTest::addColumn<HostReply>("reply");
    QTest::addColumn<bool>("answerDuringCall");
    QTest::addColumn<QList<InterfaceAddress>>("expected");

    const QVariantMap a = hostEntry(QStringLiteral("192.168.1.20"), 2);
    const QVariantMap b = hostEntry(QStringLiteral("10.0.0.5"), 3, 8);
    const QList<InterfaceAddress> fromHost = {
        {QStringLiteral("192.168.1.20"), QStringLiteral("eth2"), 2, 24, true, false},
        {QStringLiteral("10.0.0.5"), QStringLiteral("eth3"), 3, 8, true, false},
    };
    auto list = [](std::initializer_list<QVariant> items) {
        return HostReply::success(QVariantList(items));
    };
    QTest::newRow("complete list") << list({a, b}) << false << fromHost;
    QTest::newRow("complete list, answered during the call") << list({a, b}) << true << fromHost;
    // Integers may arrive as 32-bit or 64-bit values and count the same when they fit. Other types
    // are not converted, as the rows with text for an index and 1 for a bool show.
    QTest::newRow("64-bit integers are integers")
        << list({with(a, "interfaceIndex", qlonglong(2)), with(b, "prefixLength", qlonglong(8))})
        << false << fromHost;
    // An empty list is a valid answer meaning no interfaces. Taking the fallback here would give
    // three addresses.
    QTest::newRow("empty list: no fallback") << list({}) << false << QList<InterfaceAddress>{};
    // One bad entry discards the whole list: a is complete, yet nothing of it appears in the
    // result.
    QTest::newRow("one entry lacks prefixLength")
        << list({a, without(b, "prefixLength")}) << false << kFallback;
    QTest::newRow("null prefixLength")
        << list({a, with(b, "prefixLength", QVariant())}) << false << kFallback;
    QTest::newRow("index as text")
        << list({with(a, "interfaceIndex", QStringLiteral("2")), b}) << false << kFallback;
    QTest::newRow("isUp as an integer") << list({a, with(b, "isUp", 1)}) << false << kFallback;
    QTest::newRow("an element is no map")
        << list({a, QStringLiteral("10.0.0.5")}) << false << kFallback;
    // The map is a complete entry, but it is not accepted without a list around it.
    QTest::newRow("a map instead of a list") << HostReply::success(a) << false << kFallback;
    QTest::newRow("null") << HostReply::success(QVariant()) << false << kFallback;
    QTest::newRow("error") << HostReply::error(QStringLiteral("query-failed"), QStringLiteral("x"))
                           << false << kFallback;
    QTest::newRow("not implemented") << HostReply::notImplemented() << false << kFallback;
}

void TestHostChannelCalls::hostInterfaces() {
    QFETCH(HostReply, reply);
    QFETCH(bool, answerDuringCall);
    QFETCH(QList<InterfaceAddress>, expected);
    FakeChannel channel;
    channel.reply = reply;
    channel.answerDuringCall = answerDuringCall;
    FakeLister lister;
    lister.interfaces = kListing;
    // The lister is filled in all rows, so an unwanted fallback would show up as its addresses.
    const QList<InterfaceAddress> result =
        test::runTask(getHostNetworkInterfaces(&channel, lister));
    QCOMPARE(channel.methods, QStringList{QStringLiteral("getNetworkInterfaceAddresses")});
    // The method takes no arguments, which the host sees as an invalid QVariant.
    QVERIFY(!channel.lastArguments.isValid());
    QCOMPARE(result, expected);
}

void TestHostChannelCalls::missingChannelTakesTheFallback() {
    FakeLister lister;
    lister.interfaces = kListing;
    // A null channel is allowed and leads to the same result as an unusable reply.
    QCOMPARE(test::runTask(getHostNetworkInterfaces(nullptr, lister)), kFallback);
}

void TestHostChannelCalls::fallbackFailureReachesTheCaller() {
    FakeChannel channel;
    FakeLister lister;
    lister.fail = true;
    // The channel's default reply leads to the lister, and its exception must come out instead of
    // turning into an empty list.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             test::runTask(getHostNetworkInterfaces(&channel, lister)));
}

void TestHostChannelCalls::onTop_data() {
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<HostReply>("reply");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<bool>("asksHost");
    const HostReply yes = HostReply::success(true);
    // Here and in the next row both the focus and the host would say true; the window's own state
    // settles it, and the host is not asked.
    QTest::newRow("hidden in the tray") << false << false << true << yes << false << false;
    QTest::newRow("minimised") << true << true << true << yes << false << false;
    // For this row and the next two the focus is the opposite of the expected result, which shows
    // that the reply decided.
    QTest::newRow("host says true") << true << false << false << yes << true << true;
    QTest::newRow("host says false")
        << true << false << true << HostReply::success(false) << false << true;
    QTest::newRow("null counts as false")
        << true << false << true << HostReply::success(QVariant()) << false << true;
    QTest::newRow("not implemented: the focus decides")
        << true << false << true << HostReply::notImplemented() << true << true;
    // The focus is false here, so an error is not taken as a yes; in the row above it is true and
    // gives true.
    QTest::newRow("error: the focus decides")
        << true << false << false << HostReply::error(QStringLiteral("x"), QStringLiteral("y"))
        << false << true;
    QTest::newRow("not a bool: the focus decides")
        << true << false << true << HostReply::success(1) << true << true;
}

void TestHostChannelCalls::onTop() {
    QFETCH(bool, visible);
    QFETCH(bool, minimized);
    QFETCH(bool, focused);
    QFETCH(HostReply, reply);
    QFETCH(bool, expected);
    QFETCH(bool, asksHost);
    FakeChannel channel;
    channel.reply = reply;
    FakeWindow window;
    window.visible = visible;
    window.minimized = minimized;
    window.focused = focused;
    QCOMPARE(test::runTask(appWindowIsOnTop(&channel, window)), expected);
    // The count separates a false that came from the host from one found without asking.
    QCOMPARE(channel.methods.size(), asksHost ? 1 : 0);

    // Without a channel the focus decides.
    QCOMPARE(test::runTask(appWindowIsOnTop(nullptr, window)), visible && !minimized && focused);
}

void TestHostChannelCalls::centringIgnoresEveryOutcome() {
    FakeChannel channel;
    for (const HostReply& reply : {HostReply::success(false), HostReply::success(true),
                                   HostReply::error(QStringLiteral("x"), QStringLiteral("y")),
                                   HostReply::notImplemented()}) {
        channel.reply = reply;
        // runTask would pass an exception on, so getting through the loop shows that the error
        // replies are swallowed.
        test::runTask(centerAppWindow(&channel));
    }
    // Four entries for four replies: a failed attempt does not keep the next one from reaching the
    // host.
    QCOMPARE(channel.methods, QStringList(4, QStringLiteral("centerWindow")));
    // Without a channel there is nobody to ask, and this too must end quietly.
    test::runTask(centerAppWindow(nullptr));
}

void TestHostChannelCalls::invokeHostMethodResults() {
    FakeChannel channel;
    channel.reply = HostReply::error(QStringLiteral("rendition-failed"),
                                     QStringLiteral("Image decode failed (0x3)"));
    try {
        test::runTask(invokeHostMethod(&channel, QStringLiteral("createGalleryRendition")));
        // Reached only when nothing was thrown; QFAIL records the failure and returns from the
        // test.
        QFAIL("no error");
    } catch (const HostCallError& e) {
        QCOMPARE(e.kind(), HostCallError::Kind::error);
        // The reply's first text becomes the code and its second the message, both unchanged.
        QCOMPARE(e.code(), QStringLiteral("rendition-failed"));
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Image decode failed (0x3)"));
    }
    try {
        test::runTask(invokeHostMethod(nullptr, QStringLiteral("centerWindow")));
        QFAIL("no error");
    } catch (const HostCallError& e) {
        // A null channel is reported as a kind of its own, so callers can tell it from a host that
        // answered with an error.
        QCOMPARE(e.kind(), HostCallError::Kind::noChannel);
    }
    // Integers keep the value model's two kinds.
    QCOMPARE(hostIntegerValue(1920).typeId(), int(QMetaType::Int));
    // 1 << 31 is 2147483648, one more than the largest 32-bit int, so it stays 64-bit; 1920 fits
    // and becomes Int.
    QCOMPARE(hostIntegerValue(qint64(1) << 31).typeId(), int(QMetaType::LongLong));
    QCOMPARE(hostInt32(QVariant(qlonglong(-5))), std::optional<int>(-5));
    // The same number is refused rather than wrapped to a negative one.
    QCOMPARE(hostInt32(QVariant(qlonglong(1) << 31)), std::nullopt);
    // Goes by type as well as by range: 5 would fit, but an unsigned value is not taken.
    QCOMPARE(hostInt32(QVariant(5u)), std::nullopt);
}

void TestHostChannelCalls::waitingCallersEndAtQuit() {
    HoldingChannel channel;
    Waiter first, answered, last;
    // Runs up to its wait and stays suspended; the three calls reach the channel in this order.
    waitForHost(&channel, &first);
    waitForHost(&channel, &answered);
    waitForHost(&channel, &last);
    QCOMPARE(channel.held.size(), 3);
    // Answers the middle caller alone, so the close below has to deal with waiting callers on both
    // sides of a finished one.
    channel.held[1](HostReply::success(true));
    QVERIFY(answered.ended && answered.answered);
    QVERIFY(!first.ended && !last.ended);

    // Both waiting callers fail with Kind::closed and finish inside this call; no event loop is
    // run in this test.
    closeHostCalls();
    for (const Waiter* waiter : {&first, &last}) {
        QVERIFY(waiter->ended);
        QVERIFY(!waiter->answered);
        QCOMPARE(waiter->failure, std::optional(HostCallError::Kind::closed));
    }
    // The host's late answers reach nobody.
    for (const HostChannel::ReplyCallback& reply : channel.held) {
        // The frames are gone by now, so resuming one here would touch freed memory. The list
        // still holds the callback used earlier, so a repeated answer is covered too.
        reply(HostReply::success(true));
    }
    QVERIFY(!first.answered && !last.answered);

    // A call after the quit fails at once, without reaching the host.
    Waiter late;
    waitForHost(&channel, &late);
    QVERIFY(late.ended);
    QCOMPARE(late.failure, std::optional(HostCallError::Kind::closed));
    // Still 3: the late call never got as far as the channel.
    QCOMPARE(channel.held.size(), 3);
}

QTEST_GUILESS_MAIN(TestHostChannelCalls)
#include "tst_host_channel_calls.moc"
