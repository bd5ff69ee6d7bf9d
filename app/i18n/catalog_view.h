#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vf {

class TextCatalog;

// How QML reads one catalog: `Tr.catalog.text("cancel")`,
// `Tr.catalog.format("pairedWith", {name: alias})`,
// `Tr.catalog.plural("photoCount", n)`, `Tr.catalog.list("deviceTypeNames")`.
// One object per catalog, owned by it; `Tr.catalog` becomes another object
// exactly when the catalog changes, so every binding that reads through it
// is evaluated again.
class CatalogView : public QObject {
    Q_OBJECT
    Q_PROPERTY(int locale READ locale CONSTANT)
    Q_PROPERTY(QString localeTag READ localeTag CONSTANT)
    Q_PROPERTY(QString languageName READ languageName CONSTANT)
  public:
    explicit CatalogView(const TextCatalog& catalog);

    // The AppLocale index of the catalog.
    int locale() const;
    QString localeTag() const;
    QString languageName() const;

    Q_INVOKABLE QString text(const QString& key) const;
    // Numbers are put in as whole numbers, anything else as text.
    Q_INVOKABLE QString format(const QString& key, const QVariantMap& args) const;
    Q_INVOKABLE QString plural(const QString& key, qint64 n) const;
    Q_INVOKABLE QStringList list(const QString& key) const;

  private:
    const TextCatalog& catalog_;
};

}  // namespace vf
