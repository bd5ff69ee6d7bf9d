#pragma once

#include <QString>

namespace vf {

// The session's autostart entry of this program: an XDG autostart desktop
// entry, `<config folder>/autostart/Vistafold.desktop`.
inline const QString kAutostartEntryName = QStringLiteral("Vistafold.desktop");

// The folder of autostart entries: $XDG_CONFIG_HOME/autostart, or
// ~/.config/autostart when that is unset or not absolute.
QString autostartFolder();

// One argument of an Exec line, quoted by the desktop-entry rules: inside
// double quotes, '"', '`', '$' and '\' get a backslash, '%' is doubled,
// and the string escape of the file format doubles each backslash again.
QString quotedExecArgument(const QString& argument);

// The entry's text: an application named Vistafold that runs the program
// at `programPath` with the hidden-start switch "/startup".
QString autostartEntryText(const QString& programPath);

// The program an autostart entry starts: `launcherPath` (the launcher found
// on the PATH, empty when there is none) when it leads to the program at
// `programPath` itself, as an installed copy's link does; else the program.
QString autostartProgram(const QString& programPath, const QString& launcherPath);

// Makes the session start this program (`enable`) or not. A missing entry
// is created only when enabling and a present one removed only when
// disabling; an existing entry is never rewritten. True when the system now
// matches; any failure is logged ("Failed to save auto start in registry")
// and answers false.
bool applyAutoStart(bool enable, const QString& folder, const QString& programPath);
// The same for the running program (through its launcher when installed)
// and the session's folder.
bool applyAutoStart(bool enable);

}  // namespace vf
