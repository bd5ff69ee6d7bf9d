// Frame pacing of the slide transitions: a 1920 × 1080 window showing
// 1920 × 1080 photos, each transition type played ten times, then, in the
// same run, the floor: a bare scene of two Images where the new one slides
// over the old one for as long as a change takes. Prints, per type, the
// intervals between frames while a change runs (p50, p95, the longest), the
// time from the advance to the first frame drawn after it, the p95's ratio
// to the floor's, and the CPU time the process spends per frame while a
// change runs beside the floor's (the pacing alone is no floor for the
// work: a frame can come on time and still cost more). The renderer is the one the program picks
// for this machine (printed first); Qt's own variables force another:
//
//   QT_QPA_PLATFORM=xcb build/bin/bench_transitions
//   QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software build/bin/bench_transitions   # basic loop
//   QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl build/bin/bench_transitions     # OpenGL

#include <sys/resource.h>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/ui/shell/app_root.h"
#include "app/ui/slideshow/slide_picture_store.h"
#include "host/renderer_choice.h"

using namespace vf;

namespace {

constexpr int kRounds = 10;
// A change takes 800 ms; the rest of a round lets the last frames land.
constexpr int kRoundMs = 1000;

QImage photo(int number) {
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor::fromHsv((number * 67) % 360, 160, 230));
    gradient.setColorAt(1, QColor::fromHsv((number * 67 + 60) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    return image;
}

double percentile(QList<double> values, double p) {
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<qsizetype>(p * double(values.size() - 1) + 0.5);
    return values.at(std::min(index, values.size() - 1));
}

// The CPU time of the process (all its threads), in milliseconds.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Waits on the event loop, sleeping while nothing is queued.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The times of the frames a window presents, taken where they are
// presented (the render thread of a threaded loop).
class FrameClock {
  public:
    explicit FrameClock(QQuickWindow& window) {
        clock_.start();
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                const QMutexLocker lock(&mutex_);
                swaps_.append(clock_.nsecsElapsed());
            },
            Qt::DirectConnection);
    }
    qint64 now() const { return clock_.nsecsElapsed(); }
    QList<qint64> swapsSince(qint64 from) {
        const QMutexLocker lock(&mutex_);
        QList<qint64> out;
        for (qint64 t : swaps_) {
            if (t >= from) {
                out.append(t);
            }
        }
        return out;
    }

  private:
    QElapsedTimer clock_;
    QMutex mutex_;
    QList<qint64> swaps_;
};

struct Figures {
    QList<double> intervals;
    QList<double> firstFrames;
    double cpuMs = 0;  // while the changes ran
    int frames = 0;    // drawn while the changes ran

    double cpuPerFrameMs() const { return frames > 0 ? cpuMs / frames : 0; }
};

// One change: from the advance, the first frame after it, the intervals
// between the frames until the change ends, and the CPU time it took.
void recordChange(FrameClock& frames, qint64 advancedAt, qint64 endedAt, double cpuMs,
                  Figures& figures) {
    const QList<qint64> swaps = frames.swapsSince(advancedAt);
    if (swaps.isEmpty()) {
        return;
    }
    figures.firstFrames.append(double(swaps.first() - advancedAt) / 1e6);
    for (qsizetype i = 1; i < swaps.size() && swaps.at(i - 1) < endedAt; ++i) {
        figures.intervals.append(double(swaps.at(i) - swaps.at(i - 1)) / 1e6);
    }
    figures.cpuMs += cpuMs;
    figures.frames += int(
        std::count_if(swaps.begin(), swaps.end(), [endedAt](qint64 t) { return t <= endedAt; }));
}

// Plays kRounds changes: `advance` starts one, `changing` says whether it runs.
template <typename Advance, typename Changing>
Figures play(FrameClock& frames, Advance advance, Changing changing) {
    Figures figures;
    for (int round = 0; round < kRounds; ++round) {
        const qint64 advancedAt = frames.now();
        const double cpuAtAdvance = cpuMs();
        advance(round);
        qint64 endedAt = -1;
        double cpuAtEnd = -1;
        QElapsedTimer sinceAdvance;
        sinceAdvance.start();
        while (sinceAdvance.elapsed() < kRoundMs) {
            wait(5);
            if (endedAt < 0 && !changing()) {
                endedAt = frames.now();
                cpuAtEnd = cpuMs();
            }
        }
        if (endedAt < 0) {
            endedAt = frames.now();
            cpuAtEnd = cpuMs();
        }
        recordChange(frames, advancedAt, endedAt, cpuAtEnd - cpuAtAdvance, figures);
    }
    return figures;
}

void printRow(const QString& name, const Figures& figures, const Figures* floor) {
    const double p95 = percentile(figures.intervals, 0.95);
    const double floorP95 = floor ? percentile(floor->intervals, 0.95) : 0;
    const double floorCpu = floor ? floor->cpuPerFrameMs() : 0;
    std::printf("%-10s  %6.1f  %6.1f  %6.1f  %18.1f  %18.1f  %9s  %13.2f  %9s\n", qPrintable(name),
                percentile(figures.intervals, 0.5), p95, percentile(figures.intervals, 1.0),
                percentile(figures.firstFrames, 0.5), percentile(figures.firstFrames, 1.0),
                floorP95 > 0 && !figures.intervals.isEmpty()
                    ? qPrintable(QString::number(p95 / floorP95, 'f', 2))
                    : "-",
                figures.cpuPerFrameMs(),
                floorCpu > 0 && figures.frames > 0
                    ? qPrintable(QString::number(figures.cpuPerFrameMs() / floorCpu, 'f', 2))
                    : "-");
    std::fflush(stdout);
}

std::unique_ptr<QQuickItem> createScene(QQmlEngine& engine, const QByteArray& qml) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    }
    return item;
}

QString rendererName(QQuickWindow& window) {
    const QSGRendererInterface* renderer = window.rendererInterface();
    const bool software = renderer && renderer->graphicsApi() == QSGRendererInterface::Software;
    const QString loop = qEnvironmentVariable("QSG_RENDER_LOOP", QStringLiteral("default"));
    return (software ? QStringLiteral("software") : QStringLiteral("hardware (RHI)")) +
           QStringLiteral(", render loop ") + loop;
}

}  // namespace

int main(int argc, char** argv) {
    // Its own cache folder for the renderer's answer, kept between runs.
    QCoreApplication::setApplicationName(QStringLiteral("bench_transitions"));
    host::GlRendererProbe probe(argc, argv);
    QGuiApplication app(argc, argv);
    host::applyRendererChoice(probe);
    auto store = std::make_shared<SlidePictureStore>();
    for (int i = 0; i < 4; ++i) {
        store->insert(QStringLiteral("bench:%1").arg(i), photo(i));
    }
    QQmlEngine engine;
    engine.addImportPath(QString::fromLatin1(kQmlImportPath));
    engine.addImageProvider(QString::fromLatin1(SlidePictureProvider::kName),
                            new SlidePictureProvider(store));
    std::unique_ptr<QQuickItem> switcher = createScene(engine, R"(
        import QtQuick
        import Vistafold
        SlideTransitionSwitcher {
            width: 1920
            height: 1080
            playing: false
            slide: Component {
                Image {
                    required property string modelData
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    source: modelData
                }
            }
        })");
    // The floor: two Images, the new one sliding in over the old one.
    std::unique_ptr<QQuickItem> floor = createScene(engine, R"(
        import QtQuick
        Item {
            id: scene
            property string oldSource
            property string newSource
            readonly property bool changing: slideIn.running
            function advance(from, to) {
                oldSource = from;
                newSource = to;
                slideIn.restart();
            }
            width: 1920
            height: 1080
            clip: true
            Image {
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                smooth: true
                source: scene.oldSource
            }
            Image {
                id: incoming
                width: parent.width
                height: parent.height
                fillMode: Image.PreserveAspectFit
                smooth: true
                source: scene.newSource
            }
            NumberAnimation {
                id: slideIn
                target: incoming
                property: "x"
                from: scene.width
                to: 0
                duration: 800
                easing.type: Easing.OutCubic
            }
        })");
    if (!switcher || !floor) {
        return 1;
    }
    QQuickWindow window;
    window.resize(1920, 1080);
    window.setColor(Qt::black);
    switcher->setParentItem(window.contentItem());
    window.show();
    FrameClock frames(window);

    auto source = [](int k) {
        return SlidePictureStore::sourceOf(QStringLiteral("bench:%1").arg(k % 4));
    };
    switcher->setProperty("slideKey", source(0));
    wait(1000);
    std::printf("renderer: %s\n", qPrintable(rendererName(window)));
    std::printf(
        "transition  p50_ms  p95_ms  max_ms  first_frame_p50_ms  first_frame_max_ms  "
        "p95/floor  cpu_ms/frame  cpu/floor\n");

    // The floor first, so every type's ratio can be printed with it.
    switcher->setVisible(false);
    floor->setParentItem(window.contentItem());
    const Figures floorFigures = play(
        frames,
        [&](int round) {
            QMetaObject::invokeMethod(floor.get(), "advance", Q_ARG(QVariant, source(round)),
                                      Q_ARG(QVariant, source(round + 1)));
        },
        [&] { return floor->property("changing").toBool(); });
    printRow(QStringLiteral("floor"), floorFigures, nullptr);
    floor->setParentItem(nullptr);
    switcher->setVisible(true);
    wait(500);

    int key = 0;
    const QStringList types{QStringLiteral("slide"), QStringLiteral("fade"), QStringLiteral("zoom"),
                            QStringLiteral("wipe"), QStringLiteral("none")};
    for (const QString& type : types) {
        switcher->setProperty("transitionType", type);
        const Figures figures = play(
            frames, [&](int) { switcher->setProperty("slideKey", source(++key)); },
            [&] { return switcher->property("changing").toBool(); });
        printRow(type, figures, &floorFigures);
    }
    return 0;
}
