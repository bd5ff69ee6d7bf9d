#include "app/session/wake_lock.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <chrono>
#include <memory>

#include "app/base/logging.h"
#include "app/base/signal_wait.h"

namespace vf {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kInhibit = QStringLiteral("Inhibit");
const QString kUnInhibit = QStringLiteral("UnInhibit");

QList<QVariant> inhibitArguments() {
    return {QStringLiteral("Vistafold"), QStringLiteral("Slideshow")};
}

// The call's answer, or an error message after at most the call time-out.
QCoro::Task<QDBusMessage> callScreenSaver(QDBusConnection bus, QString method,
                                          QList<QVariant> arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    QDBusPendingCall call = bus.asyncCall(message, ScreenSaverWakeLock::kCallTimeoutMs);
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(call);
    if (!watcher->isFinished()) {
        // The bus answers an unanswered call with a time-out error; the
        // wait's own limit only backs that up.
        SignalWait wait(std::chrono::milliseconds(ScreenSaverWakeLock::kCallTimeoutMs + 500));
        wait.endOn(watcher.get(), &QDBusPendingCallWatcher::finished);
        co_await wait.ended();
    }
    if (!watcher->isFinished()) {
        co_return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
                                            QStringLiteral("no answer"));
    }
    co_return watcher->reply();
}

}  // namespace

ScreenSaverWakeLock::ScreenSaverWakeLock(std::optional<QDBusConnection> bus)
    : bus_(bus.value_or(QDBusConnection::sessionBus())) {}

QCoro::Task<> ScreenSaverWakeLock::acquire() {
    wanted_ = true;
    if (cookie_ || acquiring_) {
        co_return;
    }
    if (!bus_.isConnected()) {
        loggers::gallerySession().warning(
            QStringLiteral("No session bus: the screen may sleep during the show"));
        co_return;
    }
    acquiring_ = true;
    const QDBusMessage reply = co_await callScreenSaver(bus_, kInhibit, inhibitArguments());
    acquiring_ = false;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        loggers::gallerySession().warning(
            QStringLiteral("Keeping the screen on failed: ") + reply.errorName(),
            reply.errorMessage());
        co_return;
    }
    cookie_ = reply.arguments().constFirst().toUInt();
    if (!wanted_) {
        // The show ended while the screen saver was answering.
        co_await release();
    }
}

QCoro::Task<> ScreenSaverWakeLock::release() {
    wanted_ = false;
    if (!cookie_) {
        co_return;
    }
    const uint cookie = *cookie_;
    cookie_.reset();
    QList<QVariant> arguments;
    arguments << QVariant::fromValue(cookie);
    const QDBusMessage reply = co_await callScreenSaver(bus_, kUnInhibit, std::move(arguments));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        loggers::gallerySession().warning(
            QStringLiteral("Letting the screen sleep again failed: ") + reply.errorName(),
            reply.errorMessage());
    }
}

const Provider<WakeLock> wakeLockProvider{
    "wakeLockProvider", [](AppContainer&) { return std::make_shared<ScreenSaverWakeLock>(); }};

}  // namespace vf
