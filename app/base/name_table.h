#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace vf {

// The text names of one enumeration, read in both directions from one
// table. Names are ASCII; decoding is an exact, case-sensitive match. A value
// that is not in the table (a cast from an out-of-range integer) takes the
// name of `fallback`, or the empty text when there is none.
template <class E, std::size_t N>
struct NameTable {
    std::array<std::pair<E, std::string_view>, N> entries;
    std::optional<E> fallback = std::nullopt;

    QString nameOf(E value) const {
        for (const auto& [entry, name] : entries) {
            if (entry == value) {
                return text(name);
            }
        }
        for (const auto& [entry, name] : entries) {
            if (fallback && entry == *fallback) {
                return text(name);
            }
        }
        return {};
    }

    std::optional<E> fromName(QStringView name) const {
        for (const auto& [entry, entryName] : entries) {
            if (name == QLatin1String(entryName.data(), qsizetype(entryName.size()))) {
                return entry;
            }
        }
        return std::nullopt;
    }

  private:
    static QString text(std::string_view name) {
        return QString::fromLatin1(name.data(), qsizetype(name.size()));
    }
};

}  // namespace vf
