/*
 * Passes calls from QML on to one TextCatalog, turning the argument map of a format call into the
 * TextArg list the catalog takes. It keeps only a reference, so the catalog must outlive the view.
 */
#include "app/i18n/catalog_view.h"

#include <QQmlEngine>

#include "app/i18n/text_catalog.h"

namespace vf {

namespace {

// Goes by the stored type, not the content: the string "5" and a bool are not numbers. Doubles
// count because JavaScript numbers can arrive as such.
bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

}  // namespace

CatalogView::CatalogView(const TextCatalog& catalog) : catalog_(catalog) {
    // Without this the QML engine could take ownership of a parentless object handed to it and
    // delete it during garbage collection.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

int CatalogView::locale() const {
    return static_cast<int>(catalog_.locale());
}

QString CatalogView::localeTag() const {
    return appLocaleTag(catalog_.locale());
}

QString CatalogView::languageName() const {
    return catalog_.languageName();
}

QString CatalogView::text(const QString& key) const {
    return catalog_.text(key);
}

QString CatalogView::format(const QString& key, const QVariantMap& args) const {
    QList<TextArg> list;
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (isNumber(it.value())) {
            list.append(TextArg(it.key(), it.value().toLongLong()));
        } else {
            list.append(TextArg(it.key(), it.value().toString()));
        }
    }
    return catalog_.format(key, list);
}

QString CatalogView::plural(const QString& key, qint64 n) const {
    return catalog_.plural(key, n);
}

QStringList CatalogView::list(const QString& key) const {
    return catalog_.list(key);
}

}  // namespace vf
