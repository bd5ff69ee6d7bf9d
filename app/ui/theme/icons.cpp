#include "app/ui/theme/icons.h"

#include <QFontDatabase>

#include "app/base/logging.h"

namespace vf {

namespace {

// Debian's fonts-material-design-icons-iconfont.
constexpr char kIconFontPath[] =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
constexpr char kIconFamily[] = "Material Icons";

}  // namespace

QString loadIconFont() {
    static const QString family = [] {
        // The package puts the font among the system's fonts, where the
        // font database already lists it. Adding it once more as an
        // application font tells every window that the fonts changed, and a
        // window then drops the font cache and lays out all its text again
        // before its first frame (a third of the font work of a start).
        const QString installed = QString::fromLatin1(kIconFamily);
        if (QFontDatabase::families().contains(installed)) {
            return installed;
        }
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kIconFontPath));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            loggers::screens().warning(QStringLiteral("Icon font not found"),
                                       QString::fromLatin1(kIconFontPath));
            return QString();
        }
        return families.first();
    }();
    return family;
}

Icons::Icons(QObject* parent) : QObject(parent), family_(loadIconFont()) {}

}  // namespace vf
