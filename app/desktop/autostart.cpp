#include "app/desktop/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/base/logging.h"
#include "build_constants.h"

namespace vf {

namespace {

class AutostartError : public std::runtime_error {
  public:
    explicit AutostartError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

void writeEntry(const QString& folder, const QString& path, const QString& programPath) {
    if (!QDir().mkpath(folder)) {
        throw AutostartError(QStringLiteral("Cannot create ") + folder);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw AutostartError(file.errorString());
    }
    file.write(autostartEntryText(programPath).toUtf8());
    if (!file.commit()) {
        throw AutostartError(file.errorString());
    }
}

void removeEntry(const QString& path) {
    QFile file(path);
    if (!file.remove()) {
        throw AutostartError(file.errorString());
    }
}

}  // namespace

QString autostartFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        config = QDir::home().filePath(QStringLiteral(".config"));
    }
    return QDir(config).filePath(QStringLiteral("autostart"));
}

QString quotedExecArgument(const QString& argument) {
    QString quoted;
    quoted.reserve(argument.size() + 8);
    quoted += QLatin1Char('"');
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')) {
            quoted += QLatin1Char('\\');
            quoted += c;
        } else if (c == QLatin1Char('\\')) {
            // Escaped for the quoting, then each backslash for the string value.
            quoted += QStringLiteral("\\\\\\\\");
        } else if (c == QLatin1Char('%')) {
            quoted += QStringLiteral("%%");
        } else if (c == QLatin1Char('\n')) {
            quoted += QStringLiteral("\\n");
        } else {
            quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString autostartEntryText(const QString& programPath) {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Vistafold\n"
               "Exec=") +
           quotedExecArgument(programPath) +
           QStringLiteral(
               " /startup\n"
               "X-GNOME-Autostart-enabled=true\n");
}

QString autostartProgram(const QString& programPath, const QString& launcherPath) {
    if (launcherPath.isEmpty()) {
        return programPath;
    }
    const QString target = QFileInfo(launcherPath).canonicalFilePath();
    if (target.isEmpty() || target != QFileInfo(programPath).canonicalFilePath()) {
        return programPath;
    }
    return QFileInfo(launcherPath).absoluteFilePath();
}

bool applyAutoStart(bool enable, const QString& folder, const QString& programPath) {
    try {
        const QString path = QDir(folder).filePath(kAutostartEntryName);
        const bool present = QFileInfo(path).isFile() || QFileInfo(path).isSymLink();
        if (enable && !present) {
            writeEntry(folder, path, programPath);
        } else if (!enable && present) {
            removeEntry(path);
        }
        return true;
    } catch (const std::exception& e) {
        loggers::autoStartHelper().warning(QStringLiteral("Failed to save auto start in registry"),
                                           QString::fromUtf8(e.what()));
        return false;
    }
}

bool applyAutoStart(bool enable) {
    const QString program =
        autostartProgram(QCoreApplication::applicationFilePath(),
                         QStandardPaths::findExecutable(QStringLiteral(VF_LAUNCHER_NAME)));
    return applyAutoStart(enable, autostartFolder(), program);
}

}  // namespace vf
