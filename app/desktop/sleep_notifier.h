#pragma once

#include <QCoroTask>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace vf {

inline const QString kSleepEvent = QStringLiteral("sleep");
inline const QString kWokeUpEvent = QStringLiteral("woke_up");
inline const QString kTerminateEvent = QStringLiteral("terminate_app");

// Sleep, wake and the end of the session, as the platform reports them:
// logind on the system bus (org.freedesktop.login1.Manager: PrepareForSleep,
// PrepareForShutdown) and the signals SIGTERM, SIGINT and SIGHUP. A "delay"
// inhibitor for sleep is held while awake, so the handler can announce the
// exit before the machine sleeps; it is released once the handler of
// "sleep" is done (at most 400 ms) and taken again on waking. After
// "terminate_app" the process ends with 0, whatever the handler did.
// Without a system bus or logind the signals still work (one WARNING).
class SleepNotifier : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<QCoro::Task<>(QString event)>;
    static constexpr int kSleepHandlingBoundMs = 400;

    explicit SleepNotifier(QObject* parent = nullptr);
    ~SleepNotifier() override;

    // Catches SIGTERM, SIGINT and SIGHUP from now on, before any notifier
    // exists: a signal caught early waits until start() watches for it.
    static void catchSignals();
    // Connects to logind, takes the inhibitor and watches the signals.
    void start();
    // Replaces the handler; events before the first one are not handled
    // (termination still ends the process).
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // How the process ends after "terminate_app" (tests); default:
    // QCoreApplication::exit(0).
    void setTerminate(std::function<void()> terminate) { terminate_ = std::move(terminate); }

    bool holdsInhibitor() const { return inhibitor_.isValid(); }

  private slots:
    void onPrepareForSleep(bool start);
    void onPrepareForShutdown(bool start);

  private:
    void takeInhibitor();
    void releaseInhibitor();
    void onSignalPipe();
    QCoro::Task<> handleSleep();
    QCoro::Task<> handleWake();
    QCoro::Task<> handleTermination();

    Handler handler_;
    std::function<void()> terminate_;
    QDBusUnixFileDescriptor inhibitor_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
    bool logindConnected_ = false;
    bool terminating_ = false;
};

}  // namespace vf
