#include "app/desktop/sleep_notifier.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QPointer>
#include <QSocketNotifier>
#include <csignal>

#include "app/base/bounded_wait.h"
#include "app/base/logging.h"

namespace vf {

namespace {

inline const QString kLogindService = QStringLiteral("org.freedesktop.login1");
inline const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
inline const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

// The self-pipe of the signal handlers: the handler only writes one byte,
// the event loop reads it.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // Nothing can be done about a full pipe: a byte is already waiting.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

bool installSignalPipe() {
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
    return true;
}

}  // namespace

SleepNotifier::SleepNotifier(QObject* parent) : QObject(parent) {}

SleepNotifier::~SleepNotifier() = default;

void SleepNotifier::catchSignals() {
    installSignalPipe();
}

void SleepNotifier::start() {
    if (installSignalPipe()) {
        signalNotifier_ =
            std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read, this);
        connect(signalNotifier_.get(), &QSocketNotifier::activated, this,
                &SleepNotifier::onSignalPipe);
    }

    QDBusConnection bus = QDBusConnection::systemBus();
    const bool logindThere = bus.isConnected() && bus.interface() &&
                             bus.interface()->isServiceRegistered(kLogindService).value();
    if (!logindThere) {
        loggers::init().warning(
            QStringLiteral("No logind on the system bus: sleep and wake are not followed"),
            bus.lastError().message());
        return;
    }
    logindConnected_ =
        bus.connect(kLogindService, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"),
                    this, SLOT(onPrepareForSleep(bool))) &&
        bus.connect(kLogindService, kLogindPath, kLogindManager,
                    QStringLiteral("PrepareForShutdown"), this, SLOT(onPrepareForShutdown(bool)));
    takeInhibitor();
}

void SleepNotifier::takeInhibitor() {
    if (inhibitor_.isValid()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager,
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Vistafold")
         << QStringLiteral("Tell nearby devices that this one leaves") << QStringLiteral("delay");
    const QDBusReply<QDBusUnixFileDescriptor> reply = QDBusConnection::systemBus().call(call);
    if (!reply.isValid()) {
        loggers::init().warning(QStringLiteral("Could not take the sleep inhibitor"),
                                reply.error().message());
        return;
    }
    inhibitor_ = reply.value();
    loggers::init().fine(QStringLiteral("Sleep inhibitor taken"));
}

void SleepNotifier::releaseInhibitor() {
    if (inhibitor_.isValid()) {
        // The descriptor is closed with the last copy; logind then lets the
        // machine sleep.
        inhibitor_ = QDBusUnixFileDescriptor();
        loggers::init().fine(QStringLiteral("Sleep inhibitor released"));
    }
}

void SleepNotifier::onPrepareForSleep(bool start) {
    if (start) {
        handleSleep();
    } else {
        handleWake();
    }
}

void SleepNotifier::onPrepareForShutdown(bool start) {
    if (start) {
        handleTermination();
    }
}

void SleepNotifier::onSignalPipe() {
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    handleTermination();
}

QCoro::Task<> SleepNotifier::handleSleep() {
    QPointer<SleepNotifier> self(this);
    if (handler_) {
        std::shared_ptr<Clock> clock = systemClock();
        co_await awaitAtMost(*clock, kSleepHandlingBoundMs, handler_(kSleepEvent),
                             AsyncCompletion::Resume::InFinish);
    }
    if (self) {
        releaseInhibitor();
    }
}

QCoro::Task<> SleepNotifier::handleWake() {
    takeInhibitor();
    if (handler_) {
        const Handler handler = handler_;
        try {
            co_await handler(kWokeUpEvent);
        } catch (const std::exception& e) {
            loggers::init().warning(QStringLiteral("Handling the wake-up failed"),
                                    QString::fromUtf8(e.what()));
        }
    }
}

QCoro::Task<> SleepNotifier::handleTermination() {
    if (terminating_) {
        co_return;
    }
    terminating_ = true;
    QPointer<SleepNotifier> self(this);
    loggers::init().info(QStringLiteral("The application is being terminated"));
    if (handler_) {
        const Handler handler = handler_;
        try {
            co_await handler(kTerminateEvent);
        } catch (const std::exception& e) {
            loggers::init().warning(QStringLiteral("Handling the termination failed"),
                                    QString::fromUtf8(e.what()));
        }
    }
    // The process ends in every case, from the event loop: what the steps
    // left to go on from there (the end of a request cancelled when its
    // notice ran out of time) runs first, while the services are there;
    // after the loop's end it would never run.
    std::function<void()> terminate = self ? terminate_ : std::function<void()>();
    if (!terminate) {
        terminate = [] { QCoreApplication::exit(0); };
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(terminate),
                              Qt::QueuedConnection);
}

}  // namespace vf
