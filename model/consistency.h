// Why a node is not consistent: the first of its type's rules that it breaks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace NR2003 {

// A value as the field holds it: a whole number, a real number of the field's
// own width (NaN and the infinities included), a name, or nothing for a rule
// about presence alone.
using Measure = std::variant<std::monostate, std::int64_t, float, double, std::string>;

// One broken rule, as plain data for any report to render.
struct Inconsistency {
    std::string code; // "MP4002": the rule's catalogue entry
    // The catalogue text: {element}, {value} and {bound} mark what a report fills in.
    std::string text;
    // The member, as the node type names it, with the part within a list's
    // element after a dot: "regions.regionName" for a region's name.
    std::string field;
    std::optional<std::uint64_t> element; // the position in the field's list, for a list
    Measure value; // what the field holds
    Measure bound; // what it was compared with
    // The byte offset of the node that holds the field; 0 for a node built in memory.
    std::uint64_t offset = 0;
};

// Each rule ends its type's walk with `return broken(...)` or passes; the walk
// returns none once every rule passed.
using Verdict = std::optional<Inconsistency>;

inline Verdict broken(const char* code, const char* text, std::string field, Measure value = {}, Measure bound = {},
    std::optional<std::uint64_t> element = {})
{
    return Inconsistency { code, text, std::move(field), element, std::move(value), std::move(bound), 0 };
}

inline Measure whole(std::uint64_t value)
{
    return static_cast<std::int64_t>(value);
}

// The field with the element's index after its list's name:
// "regions[2].regionName", "distances[3]".
inline std::string fieldPath(const Inconsistency& found)
{
    if (!found.element)
        return found.field;
    const std::size_t dot = std::min(found.field.find('.'), found.field.size());
    return found.field.substr(0, dot) + "[" + std::to_string(*found.element) + "]" + found.field.substr(dot);
}

} // namespace NR2003
