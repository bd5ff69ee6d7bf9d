#pragma once

#include <QAnyStringView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

#include "app/i18n/app_locale.h"
#include "app/i18n/catalog_data.h"
#include "app/i18n/plural_rules.h"

namespace vf {

class TextCatalog;

// Texts that replace a catalog's own ones, by key. Nothing in the program
// adds an entry; a catalog built without one holds an empty map.
using CatalogOverrides = QHash<QString, QString>;

// What a catalog is: its language, its overrides and the plural rule of its
// counted texts (none: the built-in rule of the text's language code).
struct CatalogMetadata {
    AppLocale locale = AppLocale::en;
    CatalogOverrides overrides;
    PluralResolver cardinalResolver;
};

// One parameter of a text: `name` (a text, inserted unchanged) or `n` (a
// whole number, inserted as ASCII digits with no grouping).
struct TextArg {
    TextArg(const char* argName, const QString& text)
        : name(QString::fromLatin1(argName)), value(text) {}
    TextArg(const char* argName, qint64 number)
        : name(QString::fromLatin1(argName)), value(QString::number(number)) {}
    TextArg(const QString& argName, const QString& text) : name(argName), value(text) {}
    TextArg(const QString& argName, qint64 number)
        : name(argName), value(QString::number(number)) {}

    QString name;
    QString value;
};

// A group of texts of a catalog (commonSection, settingsSection/themeModeSection, …).
// Created on its first read and kept by its catalog for the catalog's life:
// reading it again gives the same object; a rebuilt catalog has new ones.
// Its text operations answer the keys of this section only.
class TextSection {
  public:
    TextSection(const TextCatalog& catalog, QString path)
        : catalog_(catalog), path_(std::move(path)) {}
    TextSection(const TextSection&) = delete;
    TextSection& operator=(const TextSection&) = delete;

    const TextCatalog& catalog() const { return catalog_; }
    // "settingsSection/themeModeSection".
    const QString& path() const { return path_; }
    // The child section of that name. Throws std::invalid_argument for an unknown one.
    const TextSection& section(QAnyStringView childName) const;
    QStringList keys() const;
    QStringList childNames() const;

    QString text(QAnyStringView key) const;
    QString format(QAnyStringView key, const QList<TextArg>& args) const;
    QString plural(QAnyStringView key, qint64 n) const;
    QStringList list(QAnyStringView key) const;

  private:
    bool holds(QAnyStringView key) const;

    const TextCatalog& catalog_;
    QString path_;
};

// All texts of one language. English is the base: a key that the
// language's file leaves out is answered with the English text.
//
//   const TextCatalog& t = currentTranslations();
//   t.text("album");                                   // "Album"
//   t.format("pairedWith", {{"name", alias}});         // "Paired with " + alias
//   t.format("pairFailedError", {{"name", alias}, {"n", 404}});
//   t.plural("photoCount", n);                         // "1 photo", "2 photos"
//   t.list("deviceTypeNames");                         // 7 labels in DeviceType order
//   t.section("commonSection").text("cancel");
//
// Keys are unique across the catalog, so every text is reached by its key
// alone; the section accessors are there for code that works on one group.
// An unknown key, or a key used as the wrong kind, logs a warning and gives
// the key itself. Catalogs are immutable and used on the UI thread only.
class TextCatalog {
  public:
    // `data` is the language's own file, `base` the English one (the same
    // for the English catalog).
    TextCatalog(AppLocale locale, std::shared_ptr<const CatalogData> data,
                std::shared_ptr<const CatalogData> base, PluralResolver cardinalResolver = {},
                std::optional<CatalogOverrides> overrides = std::nullopt);
    ~TextCatalog();
    TextCatalog(const TextCatalog&) = delete;
    TextCatalog& operator=(const TextCatalog&) = delete;

    const CatalogMetadata& metadata() const { return metadata_; }
    AppLocale locale() const { return metadata_.locale; }
    // The language code under which the built-in plural rule is looked up
    // ("zh" for both Chinese catalogs).
    QString pluralLanguageCode() const { return appLocaleLanguageCode(metadata_.locale); }
    // The language's own name ("English", "Deutsch", "čeština").
    QString languageName() const { return data_->languageName; }

    // A plain text; a text with parameters comes back with its placeholders.
    QString text(QAnyStringView key) const;
    // A text with its parameters put in, in one pass.
    QString format(QAnyStringView key, const QList<TextArg>& args) const;
    // A counted text: every form the catalog has is built with the count put
    // in, and the plural rule picks one.
    QString plural(QAnyStringView key, qint64 n) const;
    // A list text, as a new list on every call.
    QStringList list(QAnyStringView key) const;

    // A top-level section. Throws std::invalid_argument for an unknown one.
    const TextSection& section(QAnyStringView name) const;
    QStringList sectionNames() const;

  private:
    friend class TextSection;

    const CatalogText* englishText(const QString& key) const;
    // The language's own text of a key, when its file has one of the English kind.
    const CatalogText* ownText(const QString& key, const CatalogText& english) const;
    const TextSection& sectionAt(const QString& path) const;
    QString formatPattern(const QString& key, const QHash<QString, QString>& values) const;

    CatalogMetadata metadata_;
    std::shared_ptr<const CatalogData> data_;
    std::shared_ptr<const CatalogData> base_;
    mutable std::map<QString, std::unique_ptr<TextSection>> sections_;  // by path
};

}  // namespace vf
