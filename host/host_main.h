#pragma once

#include <QString>
#include <QStringList>

namespace vf::host {

// Exit codes of the host program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitStartFailed = 1;

// Every argument after the program name, as UTF-8 text, in order. Taken
// before Qt removes the options it understands.
QStringList collectUtf8Arguments(int argc, char** argv);

// The application library beside the program: <dir>/data/libapp.so.
QString applicationLibraryPath(const QString& programDir);

// Runs the host: 0 when the main window was destroyed, 1 when the library,
// its entry point or the window cannot be made.
int runHost(int argc, char** argv);

}  // namespace vf::host
