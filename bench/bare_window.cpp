// The floor of bench_startup.sh: a bare Material window of the program's
// default size, drawn by the renderer the program picks for this machine
// (asked once, then kept, as the program does).
// Prints "First frame shown <ms since the epoch>" when its first frame is
// presented, then idles until it is ended.
#include <QApplication>
#include <QDateTime>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>

#include "host/renderer_choice.h"

int main(int argc, char** argv) {
    // Its own cache folder for the renderer's answer, kept between starts
    // as the program keeps it.
    QCoreApplication::setApplicationName(QStringLiteral("bare_window"));
    vf::host::GlRendererProbe probe(argc, argv);
    QApplication app(argc, argv);
    vf::host::applyRendererChoice(probe);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls.Material
        ApplicationWindow {
            visible: true
            width: 820
            height: 680
            title: "Bare"
            Label {
                anchors.centerIn: parent
                text: "Bare window"
            }
        })");
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            // With the time it was shown (ms since the epoch), so that the
            // benchmark's polling does not count.
            std::printf("First frame shown %lld\n",
                        static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(stdout);
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    return QApplication::exec();
}
