// The show tab's nearby list while many devices appear at once: 50, 100 and
// 200 devices enter the nearby registry one after another, each in a turn
// of the event loop of its own (as each one's hello is answered), while the
// show tab of the real root view shows them. Prints, per count, the
// milliseconds from the first device to the first frame drawn with every
// tile made, the CPU time the process spent meanwhile (per device too), and
// the resident memory before and after; then, in the same run, the floor:
// the same devices listed in one change (every tile made once), and the
// ratio of both times and both CPU times to it. The list itself is the
// subject: the network exchanges are left out (they end within the first
// second). Nothing polls: the waits follow the window's frames.
//
// Without a renderer variable set, it draws as the program does without a
// GPU (Qt Quick's software renderer on its basic loop) on the platform
// given (offscreen unless QT_QPA_PLATFORM says otherwise):
//
//   build/bin/bench_nearby_list
//   QT_QPA_PLATFORM=xcb build/bin/bench_nearby_list   # on an X server
//   build/bin/bench_nearby_list --shot tab.png        # and the tab of 50, drawn

#include <sys/resource.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/net/discovery/nearby_devices.h"
#include "app/ui/showtab/show_tab_view_model.h"
#include "tests/support/shell_fixture.h"

using namespace vf;

namespace {

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed()
                                          : QStringLiteral("?");
}

Device device(int number) {
    Device d;
    d.alias = QStringLiteral("Device %1").arg(number);
    d.ip = QStringLiteral("10.0.%1.%2").arg(number / 250).arg(number % 250 + 2);
    d.port = 41287;
    d.fingerprint = QStringLiteral("%1").arg(number, 40, 16, QLatin1Char('0'));
    d.deviceType = number % 3 == 0 ? DeviceType::Windows : DeviceType::Linux;
    d.deviceModel = QStringLiteral("Model %1").arg(number % 7);
    return d;
}

// The Repeater below `item` whose `model` is the given object.
QQuickItem* repeaterOf(QQuickItem* item, const QObject* model) {
    if (!item) {
        return nullptr;
    }
    // A Repeater that declares properties of its own is a QML subclass.
    if (item->inherits("QQuickRepeater") && item->property("model").value<QObject*>() == model) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = repeaterOf(child, model)) {
            return found;
        }
    }
    return nullptr;
}

constexpr int kWaitMs = 30000;

// Runs the event loop until `done` holds at a frame just drawn; false when
// kWaitMs pass first.
bool untilFrame(QQuickWindow& window, const std::function<bool()>& done) {
    QEventLoop loop;
    bool reached = false;
    const QMetaObject::Connection swapped =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
            if (done()) {
                reached = true;
                loop.quit();
            } else {
                window.update();
            }
        });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
    QObject::disconnect(swapped);
    return reached;
}

struct Listing {
    double ms = -1;
    double cpuMs = -1;
    double rssBeforeMb = -1;
    double rssAfterMb = -1;
};

// The show tab of the real root view over a registry of its own.
class Tab {
  public:
    Tab() : registry_(nullptr, {}, [] { return qint64(0); }) {
        ShowTabViewModel::Parts parts;
        parts.clock = fixture_.clock;
        parts.startShow = [](std::optional<Device>) -> QCoro::Task<> { co_return; };
        parts.openUrl = [](QUrl) {};
        model_ = new ShowTabViewModel(std::move(parts), &fixture_.engine);
        Device own = device(9999);
        own.alias = QStringLiteral("This device");
        model_->setThisDevice(own);
        model_->setLibraryLoaded(true);
        QObject::connect(&registry_, &NearbyDevicesNotifier::changed, model_, [this] {
            model_->setNearbyDevices(registry_.state().devices.values(), false);
        });
    }

    bool open() {
        if (!fixture_.load()) {
            return false;
        }
        QMetaObject::invokeMethod(
            fixture_.root.get(), "pushPage",
            Q_ARG(QVariant, QUrl(QStringLiteral("qrc:/qt/qml/Vistafold/ui/showtab/ShowTab.qml"))),
            Q_ARG(QVariant, QVariantMap()));
        return untilFrame(fixture_.window, [this] {
            repeater_ = repeaterOf(fixture_.window.contentItem(), model_->visibleTargets());
            return repeater_ && tiles() == rows();
        });
    }

    // One device a turn, as their answers come.
    Listing oneByOne(int count) {
        Listing listing;
        listing.rssBeforeMb = residentMb();
        int next = 0;
        QTimer feeder;
        feeder.setInterval(0);
        QObject::connect(&feeder, &QTimer::timeout, [&] {
            registry_.upsertDevice(device(next++));
            if (next == count) {
                feeder.stop();
            }
        });
        const double cpuBefore = cpuMs();
        QElapsedTimer timer;
        timer.start();
        feeder.start();
        if (untilFrame(fixture_.window, [&] { return listed(count); })) {
            listing.ms = double(timer.nsecsElapsed()) / 1e6;
            listing.cpuMs = cpuMs() - cpuBefore;
        }
        listing.rssAfterMb = residentMb();
        return listing;
    }

    // Every device in one change: each tile made once.
    Listing atOnce(int count) {
        Listing listing;
        listing.rssBeforeMb = residentMb();
        QList<Device> devices;
        for (int i = 0; i < count; ++i) {
            devices << device(i);
        }
        const double cpuBefore = cpuMs();
        QElapsedTimer timer;
        timer.start();
        model_->setNearbyDevices(devices, false);
        if (untilFrame(fixture_.window, [&] { return listed(count); })) {
            listing.ms = double(timer.nsecsElapsed()) / 1e6;
            listing.cpuMs = cpuMs() - cpuBefore;
        }
        listing.rssAfterMb = residentMb();
        return listing;
    }

    bool save(const QString& path) { return fixture_.window.grabWindow().save(path); }

  private:
    int tiles() const { return repeater_ ? repeater_->property("count").toInt() : -1; }
    int rows() const { return model_->visibleTargets()->rowCount(); }
    // Every device has its tile (this device's may be in the hidden section).
    bool listed(int count) const { return rows() >= count && tiles() == rows(); }

    test::ShellFixture fixture_{{}, {1280, 800}};
    NearbyDevicesNotifier registry_;
    ShowTabViewModel* model_ = nullptr;
    QQuickItem* repeater_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") &&
        qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP")) {
        qputenv("QSG_RENDER_LOOP", "basic");
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype shotAt = arguments.indexOf(QStringLiteral("--shot"));
    const QString shot = shotAt > 0 ? arguments.value(shotAt + 1) : QString();
    std::printf("load average: %s\n", qPrintable(loadAverage()));
    std::printf("platform %s, QT_QUICK_BACKEND=%s, QSG_RENDER_LOOP=%s\n",
                qPrintable(QGuiApplication::platformName()),
                qgetenv("QT_QUICK_BACKEND").constData(), qgetenv("QSG_RENDER_LOOP").constData());
    std::printf("%8s %12s %10s %12s %13s %16s %10s %9s %12s\n", "devices", "one-by-one", "cpu ms",
                "cpu/device", "floor ms", "floor cpu ms", "ratio", "cpu ratio", "rss MB");
    int failures = 0;
    for (const int count : {50, 100, 200}) {
        Listing incremental;
        Listing floor;
        {
            Tab tab;
            if (tab.open()) {
                incremental = tab.oneByOne(count);
                if (count == 50 && !shot.isEmpty() && !tab.save(shot)) {
                    std::printf("could not save %s\n", qPrintable(shot));
                }
            }
        }
        {
            Tab tab;
            if (tab.open()) {
                floor = tab.atOnce(count);
            }
        }
        if (incremental.ms < 0 || floor.ms < 0) {
            std::printf("%8d one by one %.0f ms, at once %.0f ms\n", count, incremental.ms,
                        floor.ms);
            std::printf("%8d did not list every device within 30 s\n", count);
            ++failures;
            continue;
        }
        std::printf("%8d %12.0f %10.0f %12.2f %13.0f %16.0f %10.2f %9.2f %5.0f -> %4.0f\n", count,
                    incremental.ms, incremental.cpuMs, incremental.cpuMs / count, floor.ms,
                    floor.cpuMs, incremental.ms / floor.ms, incremental.cpuMs / floor.cpuMs,
                    incremental.rssBeforeMb, incremental.rssAfterMb);
    }
    std::printf("load average: %s\n", qPrintable(loadAverage()));
    return failures == 0 ? 0 : 1;
}
