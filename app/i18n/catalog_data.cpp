/*
 * Turns the JSON bytes of one language into a CatalogData and handles the brace patterns its texts
 * are written in. The header values are checked first; then Parser walks the nested sections
 * recursively and fills the text, child and key maps of the CatalogData it refers to. Plain and
 * plural patterns pass through patternParameters during the parse, while substituteParameters
 * reads the same syntax later and copies through what that check refuses. A breach of the format
 * is thrown as CatalogFormatError, so a caller gets no half-filled result.
 */
#include "app/i18n/catalog_data.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vf {

// One shared empty object lets a text without forms be read without an allocation, and the
// returned reference stays valid.
const PluralForms& CatalogPluralForms::none() {
    static const PluralForms empty;
    return empty;
}

// Returns forms that this object alone holds: allocated on first use, copied when use_count shows
// another holder. Without the copy, setting a form in one text would change the copies of that
// text too. The non-const operator[] comes through here, so even a read through it allocates or
// splits off the forms.
PluralForms& CatalogPluralForms::own() {
    if (!forms_) {
        forms_ = std::make_shared<PluralForms>();
    } else if (forms_.use_count() > 1) {
        forms_ = std::make_shared<PluralForms>(*forms_);
    }
    return *forms_;
}

namespace {

// The limit of 128 keeps out letters and digits of other scripts, which isLetter and isDigit alone
// would accept. `{n2}` is a placeholder, `{2n}` is not.
bool isIdentifierChar(QChar c, bool first) {
    return c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetter()) ||
           (!first && c.unicode() < 128 && c.isDigit());
}

// The length of the placeholder `{identifier}` starting at `pos`, or 0.
qsizetype placeholderLength(QStringView text, qsizetype pos) {
    qsizetype i = pos + 1;
    while (i < text.size() && isIdentifierChar(text[i], i == pos + 1)) {
        ++i;
    }
    // For `{n}` at 0 the loop stops at 2 on the closing brace and the result is 3, both braces
    // counted. `{}`, `{a b}` and an unclosed `{a` give 0.
    if (i == pos + 1 || i >= text.size() || text[i] != QLatin1Char('}')) {
        return 0;
    }
    return i - pos + 1;
}

// The name alone decides, so a text key cannot end in "Section".
bool isSectionName(const QString& name) {
    return name.endsWith(QLatin1String("Section"));
}

// Keeps a reference to the CatalogData it fills, which must outlive it.
class Parser {
  public:
    explicit Parser(CatalogData& data) : data_(data) {}

    void parseGroup(const QJsonObject& object, const QString& path) {
        // Both entries are made before the loop, so a section without children or keys still has
        // its empty lists.
        data_.sectionChildren.insert(path, {});
        data_.sectionKeys.insert(path, {});
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString name = it.key();
            if (isSectionName(name)) {
                if (!it.value().isObject()) {
                    fail(QStringLiteral("section %1 is not an object").arg(name));
                }
                // At the top the path is the name alone; below it, "aSection" and "bSection" give
                // "aSection/bSection".
                const QString childPath = path.isEmpty() ? name : path + QLatin1Char('/') + name;
                if (data_.sectionChildren.contains(childPath)) {
                    fail(QStringLiteral("section %1 appears twice").arg(childPath));
                }
                // Looked up by path on each turn: the recursion inserts into the same hash, which
                // can move its entries, so a reference kept across it could dangle.
                data_.sectionChildren[path] << name;
                parseGroup(it.value().toObject(), childPath);
                continue;
            }
            if (name == QLatin1String("languageName")) {
                fail(QStringLiteral("languageName belongs at the top of the file"));
            }
            // Texts are stored by bare key, without their section path, so a key must be unique in
            // the whole file and not just in its section.
            if (data_.texts.contains(name)) {
                fail(QStringLiteral("key %1 appears twice").arg(name));
            }
            CatalogText text = parseText(name, it.value());
            text.section = path;
            data_.texts.insert(name, text);
            data_.sectionKeys[path] << name;
        }
    }

    // Static, so that parseCatalogData can report errors before a Parser exists; noreturn lets
    // checkedParameters end in this call without returning a value.
    [[noreturn]] static void fail(const QString& message) { throw CatalogFormatError(message); }

  private:
    // The JSON type of the value alone picks the kind. The section is left empty here and filled
    // in by parseGroup.
    CatalogText parseText(const QString& key, const QJsonValue& value) {
        CatalogText text;
        if (value.isString()) {
            text.kind = CatalogTextKind::plain;
            text.pattern = value.toString();
            text.parameters = checkedParameters(key, text.pattern);
        } else if (value.isObject()) {
            text.kind = CatalogTextKind::plural;
            const QJsonObject forms = value.toObject();
            for (auto it = forms.begin(); it != forms.end(); ++it) {
                const std::optional<PluralForm> form = pluralFormFromName(it.key());
                if (!form) {
                    fail(QStringLiteral("key %1: unknown plural form %2").arg(key, it.key()));
                }
                if (!it.value().isString()) {
                    fail(QStringLiteral("key %1: form %2 is not a string").arg(key, it.key()));
                }
                text.forms[*form] = it.value().toString();
                // A form may leave out a placeholder that another uses: "One photo" and "{n}
                // photos" together give the one name n.
                text.parameters.unite(checkedParameters(key, it.value().toString()));
            }
            if (!text.forms.has(PluralForm::other)) {
                fail(QStringLiteral("key %1: plural text without the other form").arg(key));
            }
        } else if (value.isArray()) {
            text.kind = CatalogTextKind::list;
            // Entries are not scanned for placeholders, so braces in them are plain characters and
            // the parameters stay empty.
            for (const QJsonValue& item : value.toArray()) {
                if (!item.isString()) {
                    fail(QStringLiteral("key %1: list entry is not a string").arg(key));
                }
                text.items << item.toString();
            }
        } else {
            fail(QStringLiteral("key %1: a text must be a string, an object or an array").arg(key));
        }
        return text;
    }

    // Puts the key in front of the message, since patternParameters knows only the position inside
    // the pattern.
    static QSet<QString> checkedParameters(const QString& key, const QString& pattern) {
        try {
            return patternParameters(pattern);
        } catch (const CatalogFormatError& e) {
            fail(QStringLiteral("key %1: %2").arg(key, QString::fromUtf8(e.what())));
        }
    }

    CatalogData& data_;
};

}  // namespace

QSet<QString> patternParameters(QStringView pattern) {
    QSet<QString> names;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        const bool doubled = i + 1 < pattern.size() && pattern[i + 1] == c;
        if (c == QLatin1Char('{')) {
            if (doubled) {
                ++i;
                continue;
            }
            const qsizetype length = placeholderLength(pattern, i);
            if (length == 0) {
                throw CatalogFormatError(QStringLiteral("a lone \"{\" at %1").arg(i));
            }
            names.insert(pattern.mid(i + 1, length - 2).toString());
            // Moves to the closing brace, and the loop's own step goes past it: for `{n}` at 0, i
            // becomes 2 and then 3.
            i += length - 1;
        } else if (c == QLatin1Char('}')) {
            if (!doubled) {
                throw CatalogFormatError(QStringLiteral("a lone \"}\" at %1").arg(i));
            }
            ++i;
        }
    }
    return names;
}

QString substituteParameters(QStringView pattern, const QHash<QString, QString>& values) {
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        const bool doubled = i + 1 < pattern.size() && pattern[i + 1] == c;
        // Doubled braces are taken before placeholders, from the left: with n = 5, `{{{n}}}` gives
        // `{5}`.
        if ((c == QLatin1Char('{') || c == QLatin1Char('}')) && doubled) {
            out += c;
            ++i;
            continue;
        }
        if (c == QLatin1Char('{')) {
            const qsizetype length = placeholderLength(pattern, i);
            if (length > 0) {
                const auto it = values.constFind(pattern.mid(i + 1, length - 2).toString());
                if (it != values.constEnd()) {
                    out += *it;
                    i += length - 1;
                    continue;
                }
            }
        }
        // Reached by ordinary characters, lone braces and placeholders without a value; of the
        // last, only the opening brace is copied here, and the rest follows on later turns.
        out += c;
    }
    return out;
}

std::shared_ptr<const CatalogData> parseCatalogData(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        Parser::fail(QStringLiteral("not valid JSON at offset %1: %2")
                         .arg(error.offset)
                         .arg(error.errorString()));
    }
    if (!document.isObject()) {
        Parser::fail(QStringLiteral("the file is not a JSON object"));
    }
    const QJsonObject root = document.object();
    auto data = std::make_shared<CatalogData>();

    // An absent name yields an undefined value, which fails the type test too, so one check covers
    // both cases here and for the values below.
    if (!root.value(QLatin1String("locale")).isString()) {
        Parser::fail(QStringLiteral("locale is missing or not a string"));
    }
    data->localeTag = root.value(QLatin1String("locale")).toString();
    if (!root.value(QLatin1String("languageName")).isString()) {
        Parser::fail(QStringLiteral("languageName is missing or not a string"));
    }
    data->languageName = root.value(QLatin1String("languageName")).toString();

    const QJsonValue forms = root.value(QLatin1String("pluralForms"));
    if (!forms.isArray()) {
        Parser::fail(QStringLiteral("pluralForms is missing or not an array"));
    }
    // The forms keep the order of the file.
    for (const QJsonValue& f : forms.toArray()) {
        const std::optional<PluralForm> form = pluralFormFromName(f.toString());
        if (!form || data->pluralForms.contains(*form)) {
            Parser::fail(QStringLiteral("pluralForms holds an unknown or repeated form"));
        }
        data->pluralForms << *form;
    }
    if (!data->pluralForms.contains(PluralForm::other)) {
        Parser::fail(QStringLiteral("pluralForms lacks other"));
    }

    const QJsonValue texts = root.value(QLatin1String("texts"));
    if (!texts.isObject()) {
        Parser::fail(QStringLiteral("texts is missing or not an object"));
    }
    Parser parser(*data);
    parser.parseGroup(texts.toObject(), QString());
    return data;
}

}  // namespace vf
