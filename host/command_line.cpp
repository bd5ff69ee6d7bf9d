/*
 * Turns the argument list into one of three requests and builds the texts for the two that print
 * and end. Nothing here prints or exits; that is left to the caller.
 */
#include "host/command_line.h"

#include "build_constants.h"

namespace vf::host {

CommandLineRequest commandLineRequest(const QStringList& arguments) {
    // The comparison is exact and case-sensitive, so "-v --version --help" passes over the first
    // argument and gives version, while "--Help" alone gives run.
    for (const QString& argument : arguments) {
        if (argument == QStringLiteral("--help")) {
            return CommandLineRequest::help;
        }
        if (argument == QStringLiteral("--version")) {
            return CommandLineRequest::version;
        }
    }
    return CommandLineRequest::run;
}

QString helpText(const QString& programName) {
    return QStringLiteral("Usage: ") + programName +
           QStringLiteral(
               " [ARGUMENT]...\n"
               "Turns the photos on this computer into slideshows presented on other\n"
               "devices of the local network. Only one instance runs per user: a second\n"
               "start brings the running one's window forward.\n"
               "\n"
               "  -v, --verbose       log everything (FINE too), not only INFO and WARNING\n"
               "  /startup, -startup  start hidden: only the tray icon shows (without a\n"
               "                      notification area the window starts minimised)\n"
               "      --help          print this help and end\n"
               "      --version       print the version and end\n"
               "\n"
               "Other arguments are ignored. The log goes to standard output.\n");
}

QString versionText() {
    // The macros must expand to string literals, since adjacent literals are joined into one at
    // compile time.
    return QStringLiteral(VF_PRODUCT_NAME " " VF_PRODUCT_VERSION "\n");
}

}  // namespace vf::host
