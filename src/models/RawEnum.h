#pragma once
// Closed enumerations with raw values: every case in declaration order, the raw value of a case,
// and the case of an exact raw value. An enumeration opts in by specialising RawCases with a
// constexpr `table` of {case, raw value} pairs in declaration order.
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace orvessa {

template <class E>
struct RawCases;

template <class E>
using RawValueOf = typename decltype(RawCases<E>::table)::value_type::second_type;

template <class E>
constexpr auto allCases() {
    constexpr auto& table = RawCases<E>::table;
    std::array<E, table.size()> cases{};
    for (std::size_t i = 0; i < table.size(); ++i) cases[i] = table[i].first;
    return cases;
}

template <class E>
constexpr RawValueOf<E> rawValue(E value) {
    for (const auto& [item, raw] : RawCases<E>::table)
        if (item == value) return raw;
    return {};
}

// Exact comparison: text with its letter case, integers by value.
template <class E, class Raw>
constexpr std::optional<E> fromRawValue(const Raw& raw) {
    for (const auto& [item, value] : RawCases<E>::table)
        if (value == raw) return item;
    return std::nullopt;
}

} // namespace orvessa
