/*
 * Builds the application's identity record from the name and version set on the Qt application
 * object, putting a build constant in place of either one that is empty, and asks Qt for the
 * writable data and cache locations. The version goes through a splitter that reads no application
 * state itself.
 */
#include "app/base/package_info.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include "build_constants.h"

namespace vf {

PackageInfo packageInfoFrom(const QString& appName, const QString& packageName,
                            const QString& productVersion) {
    // The first "+" decides: "1.0.2+7+b" gives version "1.0.2" and build number "7+b". Without
    // one, indexOf returns -1, the whole text stays the version and the build number is empty.
    const qsizetype plus = productVersion.indexOf(QLatin1Char('+'));
    PackageInfo info{appName, packageName, productVersion, QString()};
    if (plus >= 0) {
        info.version = productVersion.left(plus);
        info.buildNumber = productVersion.mid(plus + 1);
    }
    return info;
}

PackageInfo currentPackageInfo() {
    const QString name = QCoreApplication::applicationName();
    return packageInfoFrom(
        name.isEmpty() ? QStringLiteral(VF_PRODUCT_NAME) : name, QStringLiteral(VF_INTERNAL_NAME),
        QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral(VF_PRODUCT_VERSION)
                                                         : QCoreApplication::applicationVersion());
}

QString applicationSupportDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString applicationCacheDir() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

}  // namespace vf
