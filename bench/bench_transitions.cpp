// Frame pacing of the slide transitions: a 1920 × 1080 window showing
// 1920 × 1080 photos, each transition type played ten times. Prints, per
// type, the intervals between frames while a change runs (p50, p95, the
// longest) and the time from the advance to the first frame drawn after it.
// Run it under Xvfb with QT_QUICK_BACKEND=software to measure the software
// renderer, as on a machine without a GPU:
//
//   QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software build/bench/bench_transitions

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/ui/shell/app_root.h"
#include "app/ui/slideshow/slide_picture_store.h"

using namespace vf;

namespace {

constexpr int kRounds = 10;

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

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    auto store = std::make_shared<SlidePictureStore>();
    for (int i = 0; i < 4; ++i) {
        store->insert(QStringLiteral("bench:%1").arg(i), photo(i));
    }
    QQmlEngine engine;
    engine.addImportPath(QString::fromLatin1(kQmlImportPath));
    engine.addImageProvider(QString::fromLatin1(SlidePictureProvider::kName),
                            new SlidePictureProvider(store));
    QQmlComponent component(&engine);
    component.setData(R"(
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
        })",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    auto* switcher = qobject_cast<QQuickItem*>(object.get());
    if (!switcher) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(1920, 1080);
    window.setColor(Qt::black);
    switcher->setParentItem(window.contentItem());
    window.show();

    QElapsedTimer clock;
    clock.start();
    qint64 lastFrame = -1;
    qint64 advancedAt = -1;
    QList<double> intervals;
    QList<double> firstFrames;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (advancedAt >= 0) {
            firstFrames.append(double(now - advancedAt) / 1e6);
            advancedAt = -1;
        } else if (lastFrame >= 0 && switcher->property("changing").toBool()) {
            intervals.append(double(now - lastFrame) / 1e6);
        }
        lastFrame = now;
    });

    const QStringList types{QStringLiteral("slide"), QStringLiteral("fade"), QStringLiteral("zoom"),
                            QStringLiteral("wipe"), QStringLiteral("none")};
    int key = 0;
    auto wait = [&app](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            app.processEvents(QEventLoop::AllEvents, 5);
        }
    };
    // The slides' keys are their picture sources.
    auto source = [](int k) {
        return SlidePictureStore::sourceOf(QStringLiteral("bench:%1").arg(k));
    };
    switcher->setProperty("slideKey", source(key));
    wait(1000);
    std::printf("transition  p50_ms  p95_ms  max_ms  first_frame_p50_ms  first_frame_max_ms\n");
    for (const QString& type : types) {
        switcher->setProperty("transitionType", type);
        intervals.clear();
        firstFrames.clear();
        for (int round = 0; round < kRounds; ++round) {
            key = (key + 1) % 4;
            lastFrame = -1;
            advancedAt = clock.nsecsElapsed();
            switcher->setProperty("slideKey", source(key));
            // Paused: a change takes 800 ms.
            wait(1000);
        }
        std::printf("%-10s  %6.1f  %6.1f  %6.1f  %18.1f  %18.1f\n", qPrintable(type),
                    percentile(intervals, 0.5), percentile(intervals, 0.95),
                    percentile(intervals, 1.0), percentile(firstFrames, 0.5),
                    percentile(firstFrames, 1.0));
        std::fflush(stdout);
    }
    return 0;
}
