/*
 * Collects the nodes of a graph that break a rule and turns each verdict into text lines and JSON.
 * inconsistentNodes asks the model for a verdict on each node it visits, and validateJson lays the
 * resulting list out as one document. Text and JSON draw on the same measureText and
 * inconsistencyText, so a change of wording or number form there shows in both.
 */
#include "frontend/consistency.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "frontend/check.h"
#include "frontend/messages.h"
#include "model/node_data.h"

namespace meshprobe {

using namespace NR2003;

std::vector<InconsistentNode> inconsistentNodes(const SceneGraph& graph)
{
    std::vector<InconsistentNode> found;
    // Position 0 of the table is not looked at. The index kept is the position in the table, not a
    // count of the nodes found.
    for (std::size_t i = 1; i < graph.nodes.size(); ++i) {
        const NodeRef& node = graph.nodes[i];
        if (Verdict verdict = inconsistencyOf(*node))
            found.push_back({ i, std::string(node->object()->descriptorNode->descriptor()->name.view()), std::move(*verdict) });
    }
    return found;
}

namespace {

// The shortest text that reads back as the same value of its own width: a
// 4-byte -1.1 is "-1.1", not the digits of its exact value.
template <class Real>
std::string realText(Real real)
{
    // Tested first, so that a NaN is plain "nan" whatever its sign.
    if (std::isnan(real))
        return "nan";
    if (std::isinf(real))
        return real < 0 ? "-inf" : "inf";
    // The shortest form of a double takes at most 24 characters, such as -2.2250738585072014e-308,
    // so to_chars has room enough. It writes no ending zero; the string is built from its end
    // pointer.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, real).ptr);
}

} // namespace

std::string measureText(const Measure& measure)
{
    if (const auto* whole = std::get_if<std::int64_t>(&measure))
        return std::to_string(*whole);
    if (const auto* real = std::get_if<float>(&measure))
        return realText(*real);
    if (const auto* real = std::get_if<double>(&measure))
        return realText(*real);
    if (const auto* name = std::get_if<std::string>(&measure))
        return *name;
    // A measure with none of these values shows as nothing here and as null in measureJson.
    return "";
}

std::string inconsistencyText(const Inconsistency& found)
{
    // A rule that concerns no single element fills its mark with empty text.
    const std::string element = found.element ? std::to_string(*found.element) : "";
    return fillMarks(found.text, { { "element", element }, { "value", measureText(found.value) }, { "bound", measureText(found.bound) } });
}

std::string inconsistencyLine(const Inconsistency& found)
{
    return "  at byte " + std::to_string(found.offset) + ", field " + fieldPath(found) + ": "
        + inconsistencyText(found) + " [" + found.code + "]\n";
}

std::string inconsistencyFindingText(std::size_t index, const std::string& descriptor, const Inconsistency& found)
{
    // Unlike inconsistencyLine this leaves the code out: check's text form puts a finding's code
    // after the line itself.
    return "Node " + std::to_string(index) + " (" + descriptor + ") at byte " + std::to_string(found.offset)
        + ", field " + fieldPath(found) + ": " + inconsistencyText(found) + "\n";
}

nlohmann::json measureJson(const Measure& measure)
{
    if (const auto* whole = std::get_if<std::int64_t>(&measure))
        return *whole;
    if (std::holds_alternative<float>(measure) || std::holds_alternative<double>(measure)) {
        // Through its shortest text, so that a 4-byte value keeps its own digits.
        const std::string text = measureText(measure);
        const bool finite = std::isfinite(std::holds_alternative<float>(measure) ? std::get<float>(measure) : std::get<double>(measure));
        // A 4-byte -1.1 is parsed from "-1.1" and written so, where a direct conversion to double
        // would show -1.100000023841858. A real 2.0 has the text "2" and so becomes a whole number
        // in the JSON.
        return finite ? nlohmann::json::parse(text) : nlohmann::json(text);
    }
    if (const auto* name = std::get_if<std::string>(&measure))
        return latin1ToUtf8(*name);
    return nullptr;
}

std::string validateJson(const std::string& path, const std::vector<InconsistentNode>& nodes)
{
    // Made an array at once, so that a graph with no inconsistent node gives [] and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const InconsistentNode& node : nodes) {
        // Descriptor, text and path are converted to UTF-8 because dump throws on a string that is
        // not valid UTF-8.
        list.push_back({
            { "node", { { "index", node.index }, { "descriptor", latin1ToUtf8(node.descriptor) }, { "offset", node.found.offset } } },
            { "code", node.found.code },
            { "field", fieldPath(node.found) },
            { "value", measureJson(node.found.value) },
            { "bound", measureJson(node.found.bound) },
            { "text", latin1ToUtf8(inconsistencyText(node.found)) },
        });
    }
    const nlohmann::json document { { "version", 1 }, { "path", latin1ToUtf8(path) }, { "inconsistent", list } };
    return document.dump(2) + "\n";
}

} // namespace meshprobe
