/*
 * Answers text lookups for one language, with English deciding which keys exist, their kind and
 * their section. A lookup normally checks the English entry, prefers the language's own entry of
 * the same kind, then fills in parameters or lets a plural rule pick a form. Misused keys are
 * logged and come back as the text, while unknown sections throw. A TextSection checks that a key
 * belongs to it and passes the call to its catalog, which it must not outlive.
 */
#include "app/i18n/text_catalog.h"

#include <stdexcept>

#include "app/base/name_table.h"
#include "app/i18n/translations_log.h"

namespace vf {

namespace {

QString keyText(QAnyStringView key) {
    return key.toString();
}

// Returns the key so that a caller can log and answer in one statement; the key then stands in for
// the text.
QString misuse(const QString& key, const QString& what) {
    translationsLogger().warning(QStringLiteral("Text key %1: %2").arg(key, what));
    return key;
}

// A section read for a key it does not hold.
QString notInSection(QAnyStringView key, const QString& path) {
    return misuse(keyText(key), QStringLiteral("not in ") + path);
}

constexpr NameTable<CatalogTextKind, 3> kKindNames{{{{CatalogTextKind::plain, "a plain text"},
                                                     {CatalogTextKind::plural, "a counted text"},
                                                     {CatalogTextKind::list, "a list"}}}};

QString kindName(CatalogTextKind kind) {
    return kKindNames.nameOf(kind);
}

QHash<QString, QString> argValues(const QList<TextArg>& args) {
    QHash<QString, QString> values;
    // When a name is given twice the later value wins, because insert replaces.
    for (const TextArg& a : args) {
        values.insert(a.name, a.value);
    }
    return values;
}

}  // namespace

// --- TextSection ---

const TextSection& TextSection::section(QAnyStringView childName) const {
    return catalog_.sectionAt(path_ + QLatin1Char('/') + childName.toString());
}

QStringList TextSection::keys() const {
    return catalog_.base_->sectionKeys.value(path_);
}

QStringList TextSection::childNames() const {
    return catalog_.base_->sectionChildren.value(path_);
}

bool TextSection::holds(QAnyStringView key) const {
    // The English entry must name this exact path, so settingsSection doesn't answer the keys of
    // settingsSection/themeModeSection.
    const CatalogText* english = catalog_.englishText(key.toString());
    return english && english->section == path_;
}

QString TextSection::text(QAnyStringView key) const {
    return holds(key) ? catalog_.text(key) : notInSection(key, path_);
}

QString TextSection::format(QAnyStringView key, const QList<TextArg>& args) const {
    return holds(key) ? catalog_.format(key, args) : notInSection(key, path_);
}

QString TextSection::plural(QAnyStringView key, qint64 n) const {
    return holds(key) ? catalog_.plural(key, n) : notInSection(key, path_);
}

QStringList TextSection::list(QAnyStringView key) const {
    if (!holds(key)) {
        return {notInSection(key, path_)};
    }
    return catalog_.list(key);
}

// --- TextCatalog ---

TextCatalog::TextCatalog(AppLocale locale, std::shared_ptr<const CatalogData> data,
                         std::shared_ptr<const CatalogData> base, PluralResolver cardinalResolver,
                         std::optional<CatalogOverrides> overrides)
    : metadata_{locale, overrides ? *overrides : CatalogOverrides{}, std::move(cardinalResolver)},
      data_(std::move(data)),
      base_(std::move(base)) {
    // The members are tested because the parameters have been moved from. Later reads dereference
    // both pointers without a check, so null is refused here.
    if (!data_ || !base_) {
        throw std::invalid_argument("a catalog needs its data and the English data");
    }
}

TextCatalog::~TextCatalog() = default;

const CatalogText* TextCatalog::englishText(const QString& key) const {
    const auto it = base_->texts.constFind(key);
    return it == base_->texts.constEnd() ? nullptr : &*it;
}

const CatalogText* TextCatalog::ownText(const QString& key, const CatalogText& english) const {
    // When both pointers share one object, as in the English catalog, the entry already found is
    // the language's own.
    if (data_ == base_) {
        return &english;
    }
    const auto it = data_->texts.constFind(key);
    // An entry of another kind counts as missing, so callers can read the fields of the English
    // kind without checking again.
    if (it == data_->texts.constEnd() || it->kind != english.kind) {
        return nullptr;
    }
    return &*it;
}

QString TextCatalog::formatPattern(const QString& key,
                                   const QHash<QString, QString>& values) const {
    // Comes before the overrides and the English lookup, so an override of this key has no effect
    // and the key needs no entry.
    if (key == QLatin1String("languageName")) {
        return languageName();
    }
    // An override wins before the key is looked up, so it also answers keys that English lacks.
    // plural and list don't consult overrides.
    if (const auto o = metadata_.overrides.constFind(key); o != metadata_.overrides.constEnd()) {
        return substituteParameters(*o, values);
    }
    const CatalogText* english = englishText(key);
    if (!english) {
        return misuse(key, QStringLiteral("unknown"));
    }
    if (english->kind != CatalogTextKind::plain) {
        return misuse(key, kindName(english->kind) + QStringLiteral(", read as a plain text"));
    }
    const CatalogText* own = ownText(key, *english);
    return substituteParameters((own ? own : english)->pattern, values);
}

QString TextCatalog::text(QAnyStringView key) const {
    return formatPattern(keyText(key), {});
}

QString TextCatalog::format(QAnyStringView key, const QList<TextArg>& args) const {
    return formatPattern(keyText(key), argValues(args));
}

QString TextCatalog::plural(QAnyStringView keyView, qint64 n) const {
    const QString key = keyText(keyView);
    const CatalogText* english = englishText(key);
    if (!english) {
        return misuse(key, QStringLiteral("unknown"));
    }
    if (english->kind != CatalogTextKind::plural) {
        return misuse(key, kindName(english->kind) + QStringLiteral(", read as a counted text"));
    }
    // A text the language lacks is answered by the English forms, under the
    // English built-in rule unless the catalog has a resolver of its own.
    const CatalogText* own = ownText(key, *english);
    const CatalogText& source = own ? *own : *english;
    // Forms and built-in rule must share a language: the Russian rule asks for few at 3, a form
    // that English texts with just one and other lack.
    const PluralResolver resolver =
        metadata_.cardinalResolver
            ? metadata_.cardinalResolver
            : builtInPluralResolver(own && own != english ? pluralLanguageCode()
                                                          : appLocaleLanguageCode(AppLocale::en));
    const QHash<QString, QString> values{{QStringLiteral("n"), QString::number(n)}};
    PluralForms built;
    // The resolver receives finished texts, so each existing form is filled in first. Missing
    // forms stay empty, which lets the resolver fall back.
    for (PluralForm form : allPluralForms()) {
        if (source.forms.has(form)) {
            built[form] = substituteParameters(*source.forms[form], values);
        }
    }
    return resolver(n, built);
}

QStringList TextCatalog::list(QAnyStringView keyView) const {
    const QString key = keyText(keyView);
    const CatalogText* english = englishText(key);
    if (!english) {
        return {misuse(key, QStringLiteral("unknown"))};
    }
    if (english->kind != CatalogTextKind::list) {
        return {misuse(key, kindName(english->kind) + QStringLiteral(", read as a list"))};
    }
    const CatalogText* own = ownText(key, *english);
    // A list shorter than the English one would leave labels out.
    if (own && own->items.size() == english->items.size()) {
        return own->items;
    }
    // Sizes must match exactly so that positions keep their meaning: against 7 English labels, 6
    // or 8 translated ones give all 7 in English, not a mixture.
    return english->items;
}

const TextSection& TextCatalog::sectionAt(const QString& path) const {
    if (const auto it = sections_.find(path); it != sections_.end()) {
        return *it->second;
    }
    // The empty path lists the top-level names and is no section itself. This test must precede
    // operator[], which would leave a null entry for the next call to find and dereference.
    if (!base_->sectionChildren.contains(path) || path.isEmpty()) {
        throw std::invalid_argument("unknown text section: " + path.toStdString());
    }
    auto& slot = sections_[path];
    // Each section has its own allocation, so references handed out earlier survive later
    // insertions.
    slot = std::make_unique<TextSection>(*this, path);
    return *slot;
}

const TextSection& TextCatalog::section(QAnyStringView name) const {
    const QString path = name.toString();
    // sectionAt would accept a nested path; refusing the slash leaves child sections to
    // TextSection::section.
    if (path.contains(QLatin1Char('/'))) {
        throw std::invalid_argument("not a top-level section: " + path.toStdString());
    }
    return sectionAt(path);
}

QStringList TextCatalog::sectionNames() const {
    return base_->sectionChildren.value(QString());
}

}  // namespace vf
