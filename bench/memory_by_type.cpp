// Where a loaded graph's memory goes, by node type: loads a file and prints,
// for each descriptor name, the nodes, the arena bytes they take and the bytes
// per node, then the node table's share.
//
//   memory_by_type FILE
//
// A load carves its records from the arena one after another, so everything
// between the start of one object (its name, which the reader takes first,
// or its node) and the start of the next object belongs to the first: its
// block, body, lists and arrays held in memory. Arrays left in the file take
// only their header. The last record of each chunk also gets the chunk's
// unused end, and requests too large for a chunk are not counted.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "model/graph.h"

namespace {

struct Start {
    std::uintptr_t at;
    const NR2003::GraphNode* node;
};

// Where the memory of `node` begins.
std::uintptr_t startOf(const NR2003::GraphNode& node)
{
    auto at = reinterpret_cast<std::uintptr_t>(&node);
    // An empty name takes no memory of its own.
    if (node.kind == NR2003::NodeKind::Object && !node.object()->name.empty())
        at = std::min(at, reinterpret_cast<std::uintptr_t>(node.object()->name.data()) - sizeof(std::uint32_t));
    else if (node.kind == NR2003::NodeKind::Descriptor && !node.descriptor()->name.empty())
        at = std::min(at, reinterpret_cast<std::uintptr_t>(node.descriptor()->name.data()) - sizeof(std::uint32_t));
    return at;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: memory_by_type FILE\n");
        return 2;
    }
    NR2003::SceneGraph graph(argv[1]);
    std::vector<Start> starts;
    for (const NR2003::NodeRef& node : graph.nodes) {
        if (node && node->kind != NR2003::NodeKind::Null)
            starts.push_back({ startOf(*node), node.get() });
    }
    std::sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.at < b.at; });

    // Records of one chunk lie within 2 MiB of each other; a larger step is
    // a new chunk, and the record before it is given nothing for it.
    constexpr std::uintptr_t kChunk = std::uintptr_t { 1 } << 21;
    struct Tally {
        std::uint64_t nodes = 0;
        std::uint64_t bytes = 0;
    };
    std::map<std::string, Tally> byType;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const NR2003::GraphNode& node = *starts[i].node;
        std::uintptr_t bytes = 0;
        if (i + 1 < starts.size() && starts[i + 1].at - starts[i].at < kChunk)
            bytes = starts[i + 1].at - starts[i].at;
        const std::string name = node.kind == NR2003::NodeKind::Descriptor
            ? std::string("(descriptor)")
            : std::string(node.object()->descriptorNode->descriptor()->name.view());
        Tally& tally = byType[name];
        ++tally.nodes;
        tally.bytes += bytes;
        total += bytes;
    }
    std::printf("%-34s %9s %12s %9s\n", "type", "nodes", "bytes", "per node");
    for (const auto& [name, tally] : byType)
        std::printf("%-34s %9llu %12llu %9.1f\n", name.c_str(), static_cast<unsigned long long>(tally.nodes),
            static_cast<unsigned long long>(tally.bytes), static_cast<double>(tally.bytes) / static_cast<double>(tally.nodes));
    const std::uint64_t table = graph.nodes.size() * sizeof(NR2003::NodeRef);
    std::printf("%-34s %9llu %12llu %9.1f\n", "all, with the node table", static_cast<unsigned long long>(starts.size()),
        static_cast<unsigned long long>(total + table), static_cast<double>(total + table) / static_cast<double>(starts.size()));
    return 0;
}
