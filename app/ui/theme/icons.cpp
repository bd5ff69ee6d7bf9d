#include "app/ui/theme/icons.h"

#include <QFontDatabase>

#include "app/base/logging.h"

namespace vf {

namespace {

// Debian's fonts-material-design-icons-iconfont.
constexpr char kIconFontPath[] =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

}  // namespace

QString loadIconFont() {
    static const QString family = [] {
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
