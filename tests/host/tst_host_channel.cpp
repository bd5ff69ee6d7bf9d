/*
 * Sends the host channel method calls by name, with variant arguments, and inspects the replies.
 * One helper makes a single call, turns the event loop until it is answered and insists on exactly
 * one reply on the GUI thread; the tests of parallel calls and of closing collect their replies
 * themselves. A temporary directory, filled before the first test, supplies a JPEG and a text file
 * for the rendition calls. The centring arithmetic, the netmask lengths and the system's interface
 * list are also tested directly, without a channel.
 */
#include <arpa/inet.h>
#include <net/if.h>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include "host/host_channel_impl.h"

using namespace vf;
using namespace vf::host;

namespace {

// Records every answer of one call, and the thread it came on.
struct Answers {
    QList<HostReply> replies;
    bool offGuiThread = false;

    // The callback keeps a pointer to this object, so an Answers must not move or go away while a
    // call is pending.
    HostChannel::ReplyCallback callback() {
        return [this](const HostReply& reply) {
            // Once set, the flag stays set, so one reply on a wrong thread is not hidden by later
            // good ones.
            offGuiThread |= QThread::currentThread() != qApp->thread();
            replies.append(reply);
        };
    }
};

class FakeAddressSource : public InterfaceAddressSource {
  public:
    // Empty optional for a failed query, empty list for a machine without interfaces; the channel
    // answers the two differently.
    std::optional<QList<HostInterfaceAddress>> result;
    std::optional<QList<HostInterfaceAddress>> list() override { return result; }
};

// Takes variants instead of typed values, so a row can also pass null, text, a double or a 64-bit
// number.
QVariantMap argumentMap(const QVariant& path, const QVariant& maxEdge, const QVariant& quality) {
    return {{QStringLiteral("path"), path},
            {QStringLiteral("maxEdge"), maxEdge},
            {QStringLiteral("quality"), quality}};
}

}  // namespace

class TestHostChannel : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void renditionArguments_data();
    void renditionArguments();
    void renditionOfATextFileFails();
    void renditionSucceedsOffTheGuiThread();
    void parallelRenditionsAreEachAnsweredOnce();
    void closingChannelAnswersWhatIsPending();
    void centring_data();
    void centring();
    void centerWindowMovesTheWindow();
    void onTopWithoutAStackingList();
    void interfaceListFromAFakeSource();
    void systemListHoldsLoopback();
    void unknownMethodIsNotImplemented();

  private:
    HostReply callOnce(HostChannel& channel, const QString& method, const QVariant& arguments = {});
    QTemporaryDir dir_;
    QString photo_;
    QString textFile_;
};

// Makes one call and returns its only reply. It stops with qFatal because the QVERIFY macros
// expand to a plain return, which does not fit a function with a result.
HostReply TestHostChannel::callOnce(HostChannel& channel, const QString& method,
                                    const QVariant& arguments) {
    Answers answers;
    channel.invokeMethod(method, arguments, answers.callback());
    // Never answered while the call is being made: always later, on the loop.
    if (!answers.replies.isEmpty()) {
        qFatal("answered during the call");
    }
    if (!QTest::qWaitFor([&] { return !answers.replies.isEmpty(); }, 20000)) {
        qFatal("no answer");
    }
    // Keeps the loop turning a little longer, so that a second reply would arrive before the count
    // below.
    QTest::qWait(20);
    if (answers.replies.size() != 1 || answers.offGuiThread) {
        qFatal("answered %d times, off the GUI thread: %d", int(answers.replies.size()),
               int(answers.offGuiThread));
    }
    return answers.replies.first();
}

void TestHostChannel::initTestCase() {
    QVERIFY(dir_.isValid());
    photo_ = dir_.filePath(QStringLiteral("photo.jpg"));
    // The 4:3 shape gives whole numbers for the sizes expected later, such as 400 by 300.
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(photo_, "JPEG", 90));
    textFile_ = dir_.filePath(QStringLiteral("notes.txt"));
    QFile text(textFile_);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
}

// Qt Test calls this after initTestCase, so photo_ already names a real file and the passing rows
// can be rendered.
void TestHostChannel::renditionArguments_data() {
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<QString>("expected");  // empty: the arguments pass
    const QString missing = QStringLiteral("A path, maxEdge, and quality are required.");
    const QString invalid = QStringLiteral("Rendition arguments are invalid.");
    const QVariant path = photo_;
    QTest::newRow("no arguments") << QVariant() << "Arguments are required.";
    QTest::newRow("a list") << QVariant(QVariantList{photo_, 256, 75}) << "Arguments are required.";
    // A key that is absent and a key that holds null give different messages, so this row removes
    // the entry instead of emptying it.
    QVariantMap noEdge = argumentMap(path, 256, 75);
    noEdge.remove(QStringLiteral("maxEdge"));
    QTest::newRow("maxEdge missing") << QVariant(noEdge) << missing;
    QTest::newRow("maxEdge null") << QVariant(argumentMap(path, QVariant(), 75)) << invalid;
    QTest::newRow("maxEdge 0") << QVariant(argumentMap(path, 0, 75)) << invalid;
    QTest::newRow("quality 0") << QVariant(argumentMap(path, 256, 0)) << invalid;
    QTest::newRow("quality 101") << QVariant(argumentMap(path, 256, 101)) << invalid;
    QTest::newRow("quality as text")
        << QVariant(argumentMap(path, 256, QStringLiteral("85"))) << invalid;
    // Refused although 256.0 is a whole number: the type counts, not only the value.
    QTest::newRow("maxEdge as a double") << QVariant(argumentMap(path, 256.0, 75)) << invalid;
    // 1 << 32 is 4294967296, whose low 32 bits are all zero, so the range must be checked before
    // the value is narrowed.
    QTest::newRow("64-bit maxEdge beyond 32 bits")
        << QVariant(argumentMap(path, qlonglong(1) << 32, 75)) << invalid;
    QTest::newRow("path as bytes") << QVariant(argumentMap(photo_.toUtf8(), 256, 75)) << invalid;
    // A 64-bit type alone is no reason to refuse; only a value outside the range is.
    QTest::newRow("64-bit values within 32 bits pass")
        << QVariant(argumentMap(path, qlonglong(256), qlonglong(75))) << QString();
    // Both values sit on their limits: edge 0 and quality 101 are refused above, edge 1 and
    // quality 100 pass.
    QTest::newRow("32-bit values pass") << QVariant(argumentMap(path, 1, 100)) << QString();
}

void TestHostChannel::renditionArguments() {
    QFETCH(QVariant, arguments);
    QFETCH(QString, expected);
    HostChannelImpl channel(nullptr);
    const HostReply reply = callOnce(channel, QStringLiteral("createGalleryRendition"), arguments);
    // Rows that pass go on to a real rendition of the photo, so they must end in success and not
    // merely avoid the argument error.
    if (expected.isEmpty()) {
        QCOMPARE(reply.kind, HostReply::Kind::success);
        return;
    }
    QCOMPARE(reply.kind, HostReply::Kind::error);
    QCOMPARE(reply.errorCode, QStringLiteral("invalid-arguments"));
    QCOMPARE(reply.errorMessage, expected);
    QVERIFY(!reply.errorDetails.isValid());
}

// The arguments are valid here, so the failure comes from decoding and carries another error code
// than a refused argument.
void TestHostChannel::renditionOfATextFileFails() {
    HostChannelImpl channel(nullptr);
    const HostReply reply = callOnce(channel, QStringLiteral("createGalleryRendition"),
                                     argumentMap(textFile_, 256, 75));
    QCOMPARE(reply.kind, HostReply::Kind::error);
    QCOMPARE(reply.errorCode, QStringLiteral("rendition-failed"));
    // Only the beginning is compared; the number after "0x" is left open, and the whole message is
    // printed if the check fails.
    QVERIFY2(reply.errorMessage.startsWith(QStringLiteral("Image decode failed (0x")),
             qPrintable(reply.errorMessage));
    QVERIFY(!reply.errorDetails.isValid());
}

void TestHostChannel::renditionSucceedsOffTheGuiThread() {
    HostChannelImpl channel(nullptr);
    const HostReply reply =
        callOnce(channel, QStringLiteral("createGalleryRendition"), argumentMap(photo_, 400, 80));
    QCOMPARE(reply.kind, HostReply::Kind::success);
    QCOMPARE(reply.value.typeId(), int(QMetaType::QByteArray));
    // Decoded as JPEG explicitly, which also checks the format: 1600 by 1200 with a long edge of
    // 400 gives 400 by 300.
    QCOMPARE(QImage::fromData(reply.value.toByteArray(), "JPEG").size(), QSize(400, 300));
}

void TestHostChannel::parallelRenditionsAreEachAnsweredOnce() {
    HostChannelImpl channel(nullptr);
    Answers first, second;
    channel.invokeMethod(QStringLiteral("createGalleryRendition"), argumentMap(photo_, 1280, 85),
                         first.callback());
    channel.invokeMethod(QStringLiteral("createGalleryRendition"), argumentMap(photo_, 256, 75),
                         second.callback());
    QTRY_VERIFY_WITH_TIMEOUT(!first.replies.isEmpty() && !second.replies.isEmpty(), 20000);
    // Leaves time for a surplus reply to either call before the replies are counted.
    QTest::qWait(50);
    QCOMPARE(first.replies.size(), 1);
    QCOMPARE(second.replies.size(), 1);
    QVERIFY(!first.offGuiThread && !second.offGuiThread);
    // The edges differ so that swapped replies would be noticed: 1200 * 1280 / 1600 = 960 for the
    // first call and 1200 * 256 / 1600 = 192 for the second.
    QCOMPARE(QImage::fromData(first.replies[0].value.toByteArray()).size(), QSize(1280, 960));
    QCOMPARE(QImage::fromData(second.replies[0].value.toByteArray()).size(), QSize(256, 192));
}

void TestHostChannel::closingChannelAnswersWhatIsPending() {
    // More requests than workers, so some are still queued when the channel goes.
    const int count = QThread::idealThreadCount() + 3;
    // Sized in full before any call, because each callback points at its element and a growing
    // list could move them.
    QList<Answers> renditions(count);
    Answers window;
    {
        // The inner scope ends the channel while the replies' owners live on. The event loop does
        // not turn in between, so nothing has been delivered yet.
        HostChannelImpl channel(nullptr);
        for (Answers& a : renditions) {
            channel.invokeMethod(QStringLiteral("createGalleryRendition"),
                                 argumentMap(photo_, 1600, 95), a.callback());
        }
        // Without a window the answer is false at once, but its delivery is still waiting when the
        // channel closes.
        channel.invokeMethod(QStringLiteral("centerWindow"), {}, window.callback());
    }
    for (const Answers& a : renditions) {
        // Checked before the event loop runs again, so the closing channel must have delivered
        // these replies itself.
        QCOMPARE(a.replies.size(), 1);
        QCOMPARE(a.replies[0].errorCode, QStringLiteral("rendition-failed"));
        QCOMPARE(a.replies[0].errorMessage, HostChannelImpl::cancelledRenditionText());
    }
    // A call whose answer was known keeps it.
    QCOMPARE(window.replies.size(), 1);
    QCOMPARE(window.replies[0].kind, HostReply::Kind::success);
    QCOMPARE(window.replies[0].value, QVariant(false));
    QTest::qWait(50);  // nothing more arrives once the channel is gone
    QCOMPARE(window.replies.size(), 1);
    for (const Answers& a : renditions) {
        QCOMPARE(a.replies.size(), 1);
    }
}

void TestHostChannel::centring_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("expected");
    // (1920 - 820) / 2 = 550 and (1040 - 680) / 2 = 180.
    QTest::newRow("work area at the origin")
        << QRect(0, 0, 1920, 1040) << QSize(820, 680) << QPoint(550, 180);
    // A frame wider than the area gets a negative origin: (1920 - 2001) / 2 = -40.5, cut towards
    // zero to -40, not rounded down to -41.
    QTest::newRow("81 wider than the area")
        << QRect(0, 0, 1920, 1040) << QSize(2001, 680) << QPoint(-40, 180);
    // The area's own offset is added: 32 + (1048 - 600) / 2 = 256.
    QTest::newRow("panel at the top")
        << QRect(0, 32, 1920, 1048) << QSize(800, 600) << QPoint(560, 256);
    // Shows that the whole position is cut, not just the margin: -1280 + 879 / 2 = -840.5 becomes
    // -840, while cutting 439.5 to 439 first would give -841.
    QTest::newRow("area left of the origin")
        << QRect(-1280, 0, 1280, 1024) << QSize(401, 301) << QPoint(-840, 361);
}

void TestHostChannel::centring() {
    QFETCH(QRect, area);
    QFETCH(QSize, frame);
    QFETCH(QPoint, expected);
    QCOMPARE(centeredOrigin(area, frame), expected);
}

void TestHostChannel::centerWindowMovesTheWindow() {
    QWindow window;
    window.setGeometry(5, 5, 300, 200);
    // Creates the native window without showing it, so it has a position to change while it stays
    // hidden.
    window.create();
    HostChannelImpl channel(&window);
    QCOMPARE(callOnce(channel, QStringLiteral("centerWindow")).value, QVariant(true));
    QScreen* screen = QGuiApplication::primaryScreen();
    // The frame is centred, decorations included, within the area the screen leaves to windows.
    QCOMPARE(window.framePosition(),
             centeredOrigin(screen->availableGeometry(), window.frameGeometry().size()));
    QCOMPARE(window.size(), QSize(300, 200));

    // A channel without a window still answers the call, with false instead of an error.
    HostChannelImpl windowless(nullptr);
    QCOMPARE(callOnce(windowless, QStringLiteral("centerWindow")).value, QVariant(false));
}

void TestHostChannel::onTopWithoutAStackingList() {
    // Off X11 the answer is the window's active state; hidden or minimised
    // windows are never on top.
    QWindow window;
    window.setGeometry(0, 0, 200, 100);
    window.create();
    HostChannelImpl channel(&window);
    // Created but not yet shown, so the answer is false.
    QCOMPARE(callOnce(channel, QStringLiteral("isAppWindowOnTop")).value, QVariant(false));
    window.show();
    window.requestActivate();
    // Showing and activating are asynchronous, so both are waited for before the channel is asked
    // again.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.isActive());
    QCOMPARE(callOnce(channel, QStringLiteral("isAppWindowOnTop")).value, QVariant(true));
    window.showMinimized();
    QCOMPARE(callOnce(channel, QStringLiteral("isAppWindowOnTop")).value, QVariant(false));
}

void TestHostChannel::interfaceListFromAFakeSource() {
    auto source = std::make_unique<FakeAddressSource>();
    // The channel takes ownership of the source; this pointer lets the test change the result
    // between calls and is valid only while the channel lives.
    FakeAddressSource* fake = source.get();
    fake->result = QList<HostInterfaceAddress>{
        {QStringLiteral("127.0.0.1"), QStringLiteral("lo"), 1, 8, true, true},
        {QStringLiteral("192.168.1.20"), QStringLiteral("enp3s0"), 2, 24, false, false},
    };
    HostChannelImpl channel(nullptr, std::move(source));
    const HostReply reply = callOnce(channel, QStringLiteral("getNetworkInterfaceAddresses"));
    QCOMPARE(reply.kind, HostReply::Kind::success);
    QCOMPARE(reply.value.typeId(), int(QMetaType::QVariantList));
    const QVariantList list = reply.value.toList();
    QCOMPARE(list.size(), 2);
    const QVariantMap second = list[1].toMap();
    // Exactly six entries, so an added or dropped field fails even though each is checked by name
    // below.
    QCOMPARE(second.size(), 6);
    QCOMPARE(second[QStringLiteral("address")], QVariant(QStringLiteral("192.168.1.20")));
    QCOMPARE(second[QStringLiteral("interfaceName")], QVariant(QStringLiteral("enp3s0")));
    // The stored type is checked separately, because toInt would also convert a number held as
    // text or as a 64-bit value.
    QCOMPARE(second[QStringLiteral("interfaceIndex")].typeId(), int(QMetaType::Int));
    QCOMPARE(second[QStringLiteral("interfaceIndex")].toInt(), 2);
    QCOMPARE(second[QStringLiteral("prefixLength")].typeId(), int(QMetaType::Int));
    QCOMPARE(second[QStringLiteral("prefixLength")].toInt(), 24);
    QCOMPARE(second[QStringLiteral("isUp")], QVariant(false));
    QCOMPARE(second[QStringLiteral("isPreferred")], QVariant(false));
    QCOMPARE(list[0].toMap()[QStringLiteral("isUp")], QVariant(true));

    // No interfaces is a valid answer and stays an empty list, unlike the null of a failed query.
    fake->result = QList<HostInterfaceAddress>{};
    QCOMPARE(callOnce(channel, QStringLiteral("getNetworkInterfaceAddresses")).value,
             QVariant(QVariantList{}));
    // A failed query answers success with null.
    fake->result.reset();
    const HostReply failed = callOnce(channel, QStringLiteral("getNetworkInterfaceAddresses"));
    QCOMPARE(failed.kind, HostReply::Kind::success);
    QVERIFY(!failed.value.isValid());
}

void TestHostChannel::systemListHoldsLoopback() {
    const std::optional<QList<HostInterfaceAddress>> list = SystemInterfaceAddressSource().list();
    QVERIFY(list.has_value());
    const HostInterfaceAddress loopback{QStringLiteral("127.0.0.1"),
                                        QStringLiteral("lo"),
                                        int(if_nametoindex("lo")),
                                        8,
                                        true,
                                        true};
    QVERIFY(list->contains(loopback));
    // The mask is passed in network byte order, hence htonl; 0xFFFFFF00 has 24 leading ones. The
    // masks 0 and all ones read the same in either order and need no conversion.
    QCOMPARE(prefixLengthOfNetmask(htonl(0xFFFFFF00u)), 24);
    QCOMPARE(prefixLengthOfNetmask(0), 0);
    QCOMPARE(prefixLengthOfNetmask(0xFFFFFFFFu), 32);
}

void TestHostChannel::unknownMethodIsNotImplemented() {
    HostChannelImpl channel(nullptr);
    // An unknown name gets a reply kind of its own, so a caller can tell it from a call that
    // failed.
    QCOMPARE(callOnce(channel, QStringLiteral("launchAtLoginIsEnabled")).kind,
             HostReply::Kind::notImplemented);
    // Names are compared exactly.
    QCOMPARE(callOnce(channel, QStringLiteral("centerwindow")).kind,
             HostReply::Kind::notImplemented);
}

// Unlike the guiless variant, this creates a GUI application, which the windows, the screen and
// the thread check through qApp rely on.
QTEST_MAIN(TestHostChannel)
#include "tst_host_channel.moc"
