#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>

namespace vf {

// The plural categories, in their fixed order.
enum class PluralForm { zero, one, two, few, many, other };

inline constexpr int kPluralFormCount = 6;

// "zero" … "other".
QString pluralFormName(PluralForm form);
std::optional<PluralForm> pluralFormFromName(QStringView name);
const QList<PluralForm>& allPluralForms();

// The texts of the forms that a counted text has; each form is optional.
struct PluralForms {
    std::array<std::optional<QString>, kPluralFormCount> texts;

    const std::optional<QString>& operator[](PluralForm form) const {
        return texts[static_cast<size_t>(form)];
    }
    std::optional<QString>& operator[](PluralForm form) { return texts[static_cast<size_t>(form)]; }
    bool has(PluralForm form) const { return (*this)[form].has_value(); }
    bool operator==(const PluralForms&) const = default;
};

// Picks one text for a count among the forms that the caller has.
using PluralResolver = std::function<QString(qint64 n, const PluralForms& forms)>;

// The rule installed at start-up for the languages without a built-in rule:
// 0 gives zero, else other; 1 gives one, else other; any other count gives
// other. When the chosen form is missing as well, the count's digits.
// Two, few and many are never chosen.
QString fallbackPluralResolver(qint64 n, const PluralForms& forms);

// The form that the built-in rule of a language code names for a count, or
// nothing when the language has no built-in rule. French at 0 names zero.
std::optional<PluralForm> builtInPluralForm(QStringView languageCode, qint64 n);

// The built-in resolver of a language code. A rule's form that the caller
// did not supply gives the other form instead (French at 0 tries zero, then
// one); without that, the count's digits. A language without a built-in rule
// writes the warning line and gets fallbackPluralResolver.
PluralResolver builtInPluralResolver(const QString& languageCode);

}  // namespace vf
