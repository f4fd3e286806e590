// Whatever loads, saved and loaded again, gives the same node table, and
// saving that again gives the same bytes. The writer's shortest form is
// refused by the reader in a few known cases only: the reload must then fail
// with the message of the first such case in the saved file, and otherwise
// succeed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "model/node_data.h"
#include "model/registry.h"
#include "model/surfaces.h"
#include "model/tso.h"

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
            row += " " + node->descriptor()->name.str();
        if (node->kind == NodeKind::Object)
            row += " '" + node->object()->name.str() + "' " + std::to_string(position.at(node->object()->descriptorNode.get()));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Whether the reader takes a descriptor name written with this length: only
// the lengths of the registry's names, with their zero byte, pass.
bool nameLengthPermitted(std::size_t length)
{
    for (TypeCode code = 1; code < DescriptorRegistry::rowCount; ++code) {
        if (DescriptorRegistry::name(code).size() + 1 == length)
            return true;
    }
    return false;
}

// The message the reader gives for a node written in its shortest form, or
// null when it takes it. A descriptor outside the registry keeps the length of
// the name before its zero byte; an empty texture name, track object path or
// description is written with length 1.
const char* refusalOf(const NodeRef& node)
{
    if (node->kind == NodeKind::Descriptor) {
        const Descriptor& descriptor = *node->descriptor();
        if (descriptor.code == Code::Unknown && !nameLengthPermitted(descriptor.name.size() + 1))
            return "Descriptor string length is invalid.";
        return nullptr;
    }
    if (node->kind != NodeKind::Object)
        return nullptr;
    switch (node->typeCode()) {
    case Code::Texture:
        if (static_cast<const Texture&>(*node->object()->data()).fileName.empty())
            return "Length of path string is invalid.";
        return nullptr;
    case Code::TSO: {
        const auto& tso = static_cast<const TSO&>(*node->object()->data());
        if (tso.fileName.empty())
            return "Path is too short.";
        if (tso.description.empty())
            return "Description is too short.";
        return nullptr;
    }
    default:
        return nullptr;
    }
}

// The first refusal in the order the saved file holds its nodes: the table
// of a graph that has just been saved.
const char* firstRefusal(const SceneGraph& saved)
{
    for (const NodeRef& node : saved.nodes) {
        if (const char* message = refusalOf(node))
            return message;
    }
    return nullptr;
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
    const char* refusal = firstRefusal(first);
    SceneGraph second;
    try {
        second = SceneGraph::fromMemory(asBytes(saved));
    } catch (const FormatError& error) {
        if (refusal == nullptr)
            fail(std::string("the saved file does not load: ") + error.what());
        if (std::strcmp(error.what(), refusal) != 0)
            fail(std::string("the saved file fails with ") + error.what() + " instead of " + refusal);
        return 0;
    }
    if (refusal != nullptr)
        fail(std::string("the saved file loads, though it holds a case refused with ") + refusal);
    if (tableOf(second) != table)
        fail("the saved file loads to another node table");
    if (second.serialize() != saved)
        fail("saving the reloaded graph gives other bytes");
    return 0;
}
