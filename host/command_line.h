#pragma once

#include <QString>
#include <QStringList>

namespace vf::host {

// What the command line asks of the host program before anything starts.
enum class CommandLineRequest {
    run,      // start the application (unknown arguments are ignored there)
    help,     // print the usage and end
    version,  // print the name and version and end
};

// "--help" or "--version", whichever comes first, else run.
CommandLineRequest commandLineRequest(const QStringList& arguments);

// The usage printed by --help: the program's arguments, each with its effect.
QString helpText(const QString& programName);

// The line printed by --version: "Vistafold 1.0.2+7".
QString versionText();

}  // namespace vf::host
