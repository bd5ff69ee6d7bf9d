#pragma once

class QQmlEngine;
class QQuickWindow;

namespace vf {

class HostChannel;

// What the host program gave the application: the UI engine, the main
// window and the host channel. Set once by the entry point; tests set fakes.
struct HostEnvironment {
    QQmlEngine* engine = nullptr;
    QQuickWindow* window = nullptr;
    HostChannel* channel = nullptr;
};

HostEnvironment& hostEnvironment();

}  // namespace vf
