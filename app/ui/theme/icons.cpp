#include "app/ui/theme/icons.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QSignalBlocker>

#include "app/base/logging.h"

namespace vf {

namespace {

// Debian's fonts-material-design-icons-iconfont.
constexpr char kIconFontPath[] =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

}  // namespace

QString loadIconFont() {
    static const QString family = [] {
        // Adding a font tells every window that the fonts changed, and a
        // window then drops the font cache and lays out all its text again
        // at its next frame: the first frame made every font engine twice.
        // No text laid out so far asks for this family (an icon takes it
        // from here, once it is loaded), so the windows are not told. The
        // file is added even though the system lists the family, whose copy
        // it takes may be the package's WOFF2 one, slower to open.
        const QSignalBlocker unchangedForWindows(QGuiApplication::instance());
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
