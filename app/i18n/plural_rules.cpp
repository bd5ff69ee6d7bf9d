/*
 * Chooses which plural form of a text fits a count. builtInPluralForm maps a language code and a
 * count to a form by small arithmetic rules, and returns nothing for a code it doesn't know.
 * builtInPluralResolver wraps it in a function that checks which forms the caller has and steps
 * down to other, then to plain digits; unknown codes get fallbackPluralResolver. Nothing changes
 * between calls, so their order doesn't matter.
 */
#include "app/i18n/plural_rules.h"

#include "app/base/name_table.h"
#include "app/i18n/translations_log.h"

namespace vf {

namespace {

// The remainder of a division, never negative, as the rules read it.
qint64 mod(qint64 n, qint64 m) {
    // C++ gives a remainder the sign of the dividend: -1 % 10 is -1, which the correction turns
    // into 9. The rules need values from 0 to m - 1.
    const qint64 r = n % m;
    return r < 0 ? r + m : r;
}

bool inRange(qint64 n, qint64 low, qint64 high) {
    return n >= low && n <= high;
}

// The rules count whole numbers only: the integer part is the count and
// there are no visible fraction digits. Russian, Ukrainian and Polish read 0
// with the many form ("0 секунд", "0 sekund"), as their speakers write it.
std::optional<PluralForm> slavicEastForm(qint64 n) {
    const qint64 m10 = mod(n, 10);
    const qint64 m100 = mod(n, 100);
    // The last digit decides, except that endings 11 to 14 go to many: 21 gives one but 11 and 111
    // don't, 22 gives few but 12 doesn't.
    if (m10 == 1 && m100 != 11) {
        return PluralForm::one;
    }
    if (inRange(m10, 2, 4) && !inRange(m100, 12, 14)) {
        return PluralForm::few;
    }
    if (m10 == 0 || inRange(m10, 5, 9) || inRange(m100, 11, 14)) {
        return PluralForm::many;
    }
    return PluralForm::other;
}

std::optional<PluralForm> polishForm(qint64 i) {
    // Only 1 itself is one here; 21 ends in 1 yet falls through to many, unlike in slavicEastForm.
    if (i == 1) {
        return PluralForm::one;
    }
    const qint64 m10 = mod(i, 10);
    const qint64 m100 = mod(i, 100);
    if (inRange(m10, 2, 4) && !inRange(m100, 12, 14)) {
        return PluralForm::few;
    }
    if (inRange(m10, 0, 1) || inRange(m10, 5, 9) || inRange(m100, 12, 14)) {
        return PluralForm::many;
    }
    return PluralForm::other;
}

// Romanian: "1 secundă", "2 secunde" up to 19 (and 101 to 119, ...), then
// "20 de secunde".
std::optional<PluralForm> romanianForm(qint64 n) {
    if (n == 1) {
        return PluralForm::one;
    }
    // Zero is tested by itself because its remainder is 0, outside 1 to 19. So 119 gives few,
    // while 20, 100 and 120 give other.
    if (n == 0 || inRange(mod(n, 100), 1, 19)) {
        return PluralForm::few;
    }
    return PluralForm::other;
}

std::optional<PluralForm> arabicForm(qint64 n) {
    switch (n) {
        case 0:
            return PluralForm::zero;
        case 1:
            return PluralForm::one;
        case 2:
            return PluralForm::two;
        default:
            break;
    }
    // Larger counts go by their last two digits: 103 gives few and 111 many, but 100, 101 and 102
    // leave 0 to 2 and give other.
    const qint64 m100 = mod(n, 100);
    if (inRange(m100, 3, 10)) {
        return PluralForm::few;
    }
    if (inRange(m100, 11, 99)) {
        return PluralForm::many;
    }
    return PluralForm::other;
}

std::optional<PluralForm> frenchForm(qint64 i) {
    // Must come before the million test, since 0 is also a multiple of 1,000,000 and would give
    // many.
    if (i == 0) {
        return PluralForm::zero;
    }
    if (i == 1) {
        return PluralForm::one;
    }
    if (mod(i, 1'000'000) == 0) {
        return PluralForm::many;
    }
    return PluralForm::other;
}

}  // namespace

namespace {
constexpr NameTable<PluralForm, kPluralFormCount> kPluralFormNames{{{{PluralForm::zero, "zero"},
                                                                     {PluralForm::one, "one"},
                                                                     {PluralForm::two, "two"},
                                                                     {PluralForm::few, "few"},
                                                                     {PluralForm::many, "many"},
                                                                     {PluralForm::other, "other"}}},
                                                                   PluralForm::other};
}  // namespace

QString pluralFormName(PluralForm form) {
    return kPluralFormNames.nameOf(form);
}

std::optional<PluralForm> pluralFormFromName(QStringView name) {
    return kPluralFormNames.fromName(name);
}

const QList<PluralForm>& allPluralForms() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<PluralForm> forms{PluralForm::zero, PluralForm::one,  PluralForm::two,
                                         PluralForm::few,  PluralForm::many, PluralForm::other};
    return forms;
}

QString fallbackPluralResolver(qint64 n, const PluralForms& forms) {
    if (n == 0 && forms.has(PluralForm::zero)) {
        return *forms[PluralForm::zero];
    }
    if (n == 1 && forms.has(PluralForm::one)) {
        return *forms[PluralForm::one];
    }
    if (forms.has(PluralForm::other)) {
        return *forms[PluralForm::other];
    }
    return QString::number(n);
}

std::optional<PluralForm> builtInPluralForm(QStringView code, qint64 n) {
    if (code == u"de" || code == u"en" || code == u"es" || code == u"it") {
        return n == 0 ? PluralForm::zero : n == 1 ? PluralForm::one : PluralForm::other;
    }
    // Unlike in the group above, -1 counts as one here.
    if (code == u"sv") {
        return n == 0                ? PluralForm::zero
               : (n == 1 || n == -1) ? PluralForm::one
                                     : PluralForm::other;
    }
    if (code == u"fr") {
        return frenchForm(n);
    }
    // Czech compares the count itself, not its last digits: 3 gives few, 23 gives other.
    if (code == u"cs") {
        return n == 0             ? PluralForm::zero
               : n == 1           ? PluralForm::one
               : inRange(n, 2, 4) ? PluralForm::few
                                  : PluralForm::other;
    }
    if (code == u"ru" || code == u"uk") {
        return slavicEastForm(n);
    }
    if (code == u"pl") {
        return polishForm(n);
    }
    if (code == u"ar") {
        return arabicForm(n);
    }
    if (code == u"ro") {
        return romanianForm(n);
    }
    if (code == u"he") {
        return n == 1 ? PluralForm::one : n == 2 ? PluralForm::two : PluralForm::other;
    }
    if (code == u"ja") {
        return PluralForm::other;
    }
    if (code == u"vi") {
        return n == 0 ? PluralForm::zero : PluralForm::other;
    }
    return std::nullopt;
}

PluralResolver builtInPluralResolver(const QString& languageCode) {
    // Asking for 0 just tests whether the code has a rule. The branch taken depends on the code
    // alone, so a result here means one for every count, and the resolver below can dereference it
    // unchecked.
    if (!builtInPluralForm(languageCode, 0)) {
        translationsLogger().warning(QStringLiteral("Resolver for <lang = ") + languageCode +
                                     QStringLiteral("> not specified! Please configure it via "
                                                    "LocaleSettings.setPluralResolver. A "
                                                    "fallback is used now."));
        return &fallbackPluralResolver;
    }
    // The code is captured by value because the resolver can outlive the argument.
    return [languageCode](qint64 n, const PluralForms& forms) -> QString {
        const PluralForm form = *builtInPluralForm(languageCode, n);
        if (forms.has(form)) {
            return *forms[form];
        }
        // Without a zero text, French reads 0 like 1: when one and other are supplied, 0 takes one
        // instead of other.
        if (form == PluralForm::zero && languageCode == u"fr" && forms.has(PluralForm::one)) {
            return *forms[PluralForm::one];
        }
        if (forms.has(PluralForm::other)) {
            return *forms[PluralForm::other];
        }
        return QString::number(n);
    };
}

}  // namespace vf
