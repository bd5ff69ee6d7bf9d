#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/i18n/plural_rules.h"

namespace vf {

// A catalog file that breaks the format of docs/i18n-format.md.
class CatalogFormatError : public std::runtime_error {
  public:
    explicit CatalogFormatError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

enum class CatalogTextKind { plain, plural, list };

// The forms of a counted text, held apart from the text: most texts are
// plain, and six empty slots in each of them made every catalog in memory
// more than twice its size. Copies share the forms until one is changed.
class CatalogPluralForms {
  public:
    const std::optional<QString>& operator[](PluralForm form) const {
        return static_cast<const PluralForms&>(*this)[form];
    }
    std::optional<QString>& operator[](PluralForm form) { return own()[form]; }
    bool has(PluralForm form) const { return forms_ && forms_->has(form); }
    operator const PluralForms&() const { return forms_ ? *forms_ : none(); }
    friend bool operator==(const CatalogPluralForms& a, const CatalogPluralForms& b) {
        return static_cast<const PluralForms&>(a) == static_cast<const PluralForms&>(b);
    }

  private:
    static const PluralForms& none();
    PluralForms& own();

    std::shared_ptr<PluralForms> forms_;
};

// One text of a catalog file. Plain and plural texts are patterns with
// `{name}` / `{n}` placeholders.
struct CatalogText {
    CatalogTextKind kind = CatalogTextKind::plain;
    QString pattern;           // plain
    CatalogPluralForms forms;  // plural: the patterns of the forms the file gives
    QStringList items;         // list
    QString section;           // path of the holding section ("a/b"), empty at catalog level
    QSet<QString> parameters;  // placeholder names used (all forms together)
};

// The parsed contents of one catalog file: the loading unit of a language.
struct CatalogData {
    QString localeTag;
    QString languageName;
    QList<PluralForm> pluralForms;
    QHash<QString, CatalogText> texts;  // by key
    // Child section names by section path; "" is the catalog itself.
    QHash<QString, QStringList> sectionChildren;
    // Keys by section path; "" is the catalog itself.
    QHash<QString, QStringList> sectionKeys;
};

// Parses a catalog file. Throws CatalogFormatError.
std::shared_ptr<const CatalogData> parseCatalogData(const QByteArray& json);

// The placeholder names of a pattern. Throws CatalogFormatError for a brace
// that neither opens a placeholder nor is doubled.
QSet<QString> patternParameters(QStringView pattern);

// Replaces each `{name}` by its value in one pass, so that values are never
// read again; `{{` and `}}` give single braces. A placeholder without a
// value stays as written.
QString substituteParameters(QStringView pattern, const QHash<QString, QString>& values);

}  // namespace vf
