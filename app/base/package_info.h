#pragma once

#include <QString>

namespace vf {

// The application's own name and version, read from what the host set on
// the application object from its build constants.
struct PackageInfo {
    QString appName;      // "Vistafold"
    QString packageName;  // "Vistafold"
    QString version;      // "1.0.2"
    QString buildNumber;  // "7"

    friend bool operator==(const PackageInfo&, const PackageInfo&) = default;
};

// Splits a product version such as "1.0.2+7" at "+".
PackageInfo packageInfoFrom(const QString& appName, const QString& packageName,
                            const QString& productVersion);
PackageInfo currentPackageInfo();

// The support folders, derived by Qt from the organisation and application
// names: ~/.local/share/Tarnwell/Vistafold and ~/.cache/Tarnwell/Vistafold.
QString applicationSupportDir();
QString applicationCacheDir();

}  // namespace vf
