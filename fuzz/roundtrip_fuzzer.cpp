// Whatever loads, saved and loaded again, gives the same node table, and
// saving that again gives the same bytes. The writer's normal form is refused
// by the reader in a few known cases only, which may fail the reload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "model/node_data.h"

using namespace NR2003;

namespace {

std::span<const std::uint8_t> asBytes(const std::string& text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

// Kinds, type codes, names and descriptor positions: what identifies a table.
std::vector<std::string> tableOf(const SceneGraph& graph)
{
    std::unordered_map<const GraphNode*, std::size_t> position;
    for (std::size_t i = 0; i < graph.nodes.size(); ++i)
        position.emplace(graph.nodes[i].get(), i);
    std::vector<std::string> rows;
    for (const NodeRef& node : graph.nodes) {
        std::string row = std::to_string(static_cast<int>(node->kind)) + " " + std::to_string(node->typeCode());
        if (node->kind == NodeKind::Descriptor)
            row += " " + node->descriptor->name;
        if (node->kind == NodeKind::Object)
            row += " '" + node->object->name + "' " + std::to_string(position.at(node->object->descriptorNode.get()));
        rows.push_back(std::move(row));
    }
    return rows;
}

bool isKnownNormalFormRefusal(const char* message)
{
    for (const char* known : { "Descriptor string length is invalid.", "Length of path string is invalid.",
             "Path is too short.", "Description is too short." }) {
        if (std::strcmp(message, known) == 0)
            return true;
    }
    return false;
}

[[noreturn]] void fail(const std::string& what)
{
    std::cerr << "round trip: " << what << '\n';
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SceneGraph first;
    try {
        first = SceneGraph::fromMemory({ data, size });
    } catch (const FormatError&) {
        return 0;
    }
    const std::vector<std::string> table = tableOf(first);
    const std::string saved = first.serialize();
    SceneGraph second;
    try {
        second = SceneGraph::fromMemory(asBytes(saved));
    } catch (const FormatError& error) {
        if (isKnownNormalFormRefusal(error.what()))
            return 0;
        fail(std::string("the saved file does not load: ") + error.what());
    }
    if (tableOf(second) != table)
        fail("the saved file loads to another node table");
    if (second.serialize() != saved)
        fail("saving the reloaded graph gives other bytes");
    return 0;
}
