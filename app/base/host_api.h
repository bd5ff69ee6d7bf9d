#pragma once

#include <QStringList>

class QQmlEngine;
class QQuickWindow;

namespace vf {

class HostChannel;

// What the host program hands the application library at start.
struct HostStartup {
    int apiVersion = 1;
    QStringList arguments;  // every argument after the program name, in order
    QQmlEngine* engine = nullptr;
    QQuickWindow* window = nullptr;  // the hidden main window
    HostChannel* channel = nullptr;
};

// The library's entry point: returns false when the application cannot
// start at all (the host then exits with 1).
using AppEntryFunction = bool (*)(const HostStartup*);
inline constexpr const char* kAppEntrySymbol = "vistafold_app_main";
inline constexpr int kHostApiVersion = 1;

}  // namespace vf
