/*
 * Answers named method calls with a reply to each call's callback. invokeMethod files the callback
 * in pending_ under a new id, then dispatch either returns an answer, which goes through
 * answerLater and finish, or hands a rendition to a pool thread, which posts its outcome back as a
 * queued call. Both ways end in answer. pending_ has no lock, so it may be touched only on the
 * object's thread, never from a worker. The destructor sets closing_ and replies to what is left.
 */
#include "host/host_channel_impl.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <exception>

#include "host/rendition.h"
#include "host/window_stacking.h"

namespace vf::host {

namespace {

const QString kCenterWindow = QStringLiteral("centerWindow");
const QString kIsAppWindowOnTop = QStringLiteral("isAppWindowOnTop");
const QString kGetNetworkInterfaceAddresses = QStringLiteral("getNetworkInterfaceAddresses");
const QString kCreateGalleryRendition = QStringLiteral("createGalleryRendition");

HostReply invalidArguments(const char* message) {
    return HostReply::error(QString::fromLatin1(kInvalidArgumentsCode),
                            QString::fromLatin1(message));
}

HostReply renditionFailed(const QString& message) {
    return HostReply::error(QString::fromLatin1(kRenditionFailedCode), message);
}

bool isWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool isX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Whether an X11 window is one of this process's own top-level windows.
bool isOwnWindow(quint32 id) {
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        // winId() would create a native window: look only at existing ones.
        if (w->handle() && quint32(w->winId()) == id) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::variant<RenditionArguments, HostReply> parseRenditionArguments(const QVariant& arguments) {
    // The type must match exactly: a null variant or a list is refused here, not converted to an
    // empty map.
    if (arguments.typeId() != QMetaType::QVariantMap) {
        return invalidArguments("Arguments are required.");
    }
    const QVariantMap map = arguments.toMap();
    const QString pathKey = QStringLiteral("path");
    const QString maxEdgeKey = QStringLiteral("maxEdge");
    const QString qualityKey = QStringLiteral("quality");
    // A key present with a null value counts as present (and then fails its kind).
    if (!map.contains(pathKey) || !map.contains(maxEdgeKey) || !map.contains(qualityKey)) {
        return invalidArguments("A path, maxEdge, and quality are required.");
    }
    const QVariant path = map.value(pathKey);
    const std::optional<int> maxEdge = hostInt32(map.value(maxEdgeKey));
    const std::optional<int> quality = hostInt32(map.value(qualityKey));
    // Each optional is tested before it is read. A maxEdge of 0 is refused and 1 passes; quality
    // passes at 1 and 100 and is refused at 0 and 101. An empty path string passes.
    if (path.typeId() != QMetaType::QString || !maxEdge || *maxEdge <= 0 || !quality ||
        *quality < 1 || *quality > 100) {
        return invalidArguments("Rendition arguments are invalid.");
    }
    return RenditionArguments{path.toString(), *maxEdge, *quality};
}

QPoint centeredOrigin(const QRect& area, const QSize& frameSize) {
    const qint32 left = area.x();
    // Computed from the width because QRect::right() is one less. With x 100, width 1000 and a
    // frame 401 wide, the result is (100 + 1100 - 401) / 2 = 399.
    const qint32 right = area.x() + area.width();
    const qint32 top = area.y();
    const qint32 bottom = area.y() + area.height();
    return {(left + right - frameSize.width()) / 2, (top + bottom - frameSize.height()) / 2};
}

HostChannelImpl::HostChannelImpl(QWindow* window, QObject* parent)
    : HostChannelImpl(window, std::make_unique<SystemInterfaceAddressSource>(), parent) {}

HostChannelImpl::HostChannelImpl(QWindow* window, std::unique_ptr<InterfaceAddressSource> addresses,
                                 QObject* parent)
    : QObject(parent), window_(window), addresses_(std::move(addresses)) {
    // A pool of its own, not the global one, lets the destructor clear and wait for renditions
    // without touching other work.
    renditionPool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

HostChannelImpl::~HostChannelImpl() {
    // Set before any callback runs, because a callback may call invokeMethod again. Such a call is
    // then answered on the spot, adds nothing to pending_ and starts no worker, so the loop below
    // comes to an end.
    closing_ = true;
    // Requests still queued will not run; they are answered below with the
    // requests whose workers are running or whose answers are not yet sent.
    renditionPool_.clear();
    while (!pending_.empty()) {
        auto node = pending_.extract(pending_.begin());
        PendingCall& call = node.mapped();
        // An entry without a ready answer is a rendition: the other methods have theirs stored
        // before invokeMethod returns.
        call.reply(call.ready ? *call.ready : renditionFailed(cancelledRenditionText()));
    }
    // Running workers end; what they post to this object is dropped with it.
    renditionPool_.waitForDone();
}

QString HostChannelImpl::cancelledRenditionText() {
    return QStringLiteral("The rendition was cancelled because the host channel closed.");
}

void HostChannelImpl::invokeMethod(const QString& method, const QVariant& arguments,
                                   ReplyCallback reply) {
    const quint64 callId = ++nextCallId_;
    if (closing_) {
        // Nothing posted now would be delivered: answer at once.
        const std::optional<HostReply> answer = dispatch(callId, method, arguments);
        reply(answer ? *answer : renditionFailed(cancelledRenditionText()));
        return;
    }
    // The entry must be there before answerLater runs, which ignores an id it does not find and
    // would leave the call without a reply.
    pending_.emplace(callId, PendingCall{std::move(reply), std::nullopt});
    if (std::optional<HostReply> answer = dispatch(callId, method, arguments)) {
        answerLater(callId, std::move(*answer));
    }
}

std::optional<HostReply> HostChannelImpl::dispatch(quint64 callId, const QString& method,
                                                   const QVariant& arguments) {
    if (method == kCenterWindow) {
        return HostReply::success(centerWindow());
    }
    if (method == kIsAppWindowOnTop) {
        return HostReply::success(isAppWindowOnTop());
    }
    if (method == kGetNetworkInterfaceAddresses) {
        return HostReply::success(interfaceAddressesValue(addresses_->list()));
    }
    if (method == kCreateGalleryRendition) {
        auto parsed = parseRenditionArguments(arguments);
        if (auto* error = std::get_if<HostReply>(&parsed)) {
            return *error;
        }
        if (!closing_) {
            startRendition(callId, std::get<RenditionArguments>(std::move(parsed)));
        }
        return std::nullopt;
    }
    return HostReply::notImplemented();
}

bool HostChannelImpl::centerWindow() {
    // The QPointer turns null when the window is destroyed, so a late call gets false instead of
    // reaching a dead window.
    QWindow* window = window_.data();
    // Wayland leaves the placement of windows to the compositor.
    if (!window || !window->handle() || isWayland()) {
        return false;
    }
    // The primary screen is used even when the window stands on another one, so the window may
    // move across screens.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return false;
    }
    QRect area = screen->availableGeometry();
    if (area.isEmpty()) {
        area = screen->geometry();
    }
    // The frame includes the title bar and borders, which matches setFramePosition: it places the
    // outer corner, not that of the content.
    const QRect frame = window->frameGeometry();
    if (frame.isEmpty()) {
        return false;
    }
    window->setFramePosition(centeredOrigin(area, frame.size()));
    return true;
}

bool HostChannelImpl::isAppWindowOnTop() {
    QWindow* window = window_.data();
    if (!window || !window->handle() || !window->isVisible() ||
        (window->windowStates() & Qt::WindowMinimized)) {
        return false;
    }
    if (isX11()) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            // The handle was checked above, so winId() creates no native window here. An empty
            // result falls through to the active check.
            if (const std::optional<bool> onTop =
                    x11WindowIsOnTop(x11->connection(), quint32(window->winId()), &isOwnWindow)) {
                return *onTop;
            }
        }
    }
    // No stacking list to read (another platform, or a window manager that
    // publishes none): the window is on top when it is the active one.
    return window->isActive();
}

void HostChannelImpl::startRendition(quint64 callId, RenditionArguments arguments) {
    // This body runs on a pool thread and must not use the members that belong to the object's
    // thread; it only computes the outcome and posts it.
    renditionPool_.start([this, callId, arguments = std::move(arguments)] {
        RenditionOutcome outcome;
        try {
            outcome = createJpegRendition(arguments.path, arguments.maxEdge, arguments.quality);
        } catch (const std::exception&) {
            // An exception must not leave the worker, as it would end the process; it becomes a
            // failed outcome, so the call still gets its reply.
            outcome =
                RenditionOutcome{{}, formatStepFailure(QStringLiteral("Rendition worker"), 0)};
        }
        // The destructor waits for running workers, so `this` is alive here;
        // the queued call is dropped if the channel is gone by delivery.
        QMetaObject::invokeMethod(
            this,
            [this, callId, outcome = std::move(outcome)] {
                answer(callId, outcome.ok() ? HostReply::success(outcome.jpeg)
                                            : renditionFailed(outcome.error));
            },
            Qt::QueuedConnection);
    });
}

void HostChannelImpl::answerLater(quint64 callId, HostReply reply) {
    auto it = pending_.find(callId);
    if (it == pending_.end()) {
        return;
    }
    // Stored before the queued call is posted, so that the destructor can send this answer if the
    // channel closes before finish runs.
    it->second.ready = std::move(reply);
    QMetaObject::invokeMethod(
        this, [this, callId] { finish(callId); }, Qt::QueuedConnection);
}

void HostChannelImpl::finish(quint64 callId) {
    auto it = pending_.find(callId);
    if (it != pending_.end() && it->second.ready) {
        // The reference points into the map entry. It stays valid inside answer, because extract
        // hands over the node without moving its contents and the node lives until the callback
        // has returned.
        answer(callId, *it->second.ready);
    }
}

void HostChannelImpl::answer(quint64 callId, const HostReply& reply) {
    // Taken out before the callback runs, so a second answer for the same id finds nothing, and
    // the callback is free to make new calls that change the map.
    auto node = pending_.extract(callId);
    if (!node.empty()) {
        node.mapped().reply(reply);
    }
}

}  // namespace vf::host
