// Any byte string loads to a graph or one FormatError; every body of a loaded
// graph answers isValid, and meshtool lists the graph.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "frontend/meshtool.h"
#include "model/node_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        NR2003::SceneGraph graph = NR2003::SceneGraph::fromMemory({ data, size });
        for (const NR2003::NodeRef& node : graph.nodes) {
            if (node->kind == NR2003::NodeKind::Object && node->object()->data())
                static_cast<void>(node->object()->data()->isValid());
        }
        std::ostringstream listing;
        meshprobe::dumpGraph(graph, listing);
    } catch (const NR2003::FormatError&) {
    }
    return 0;
}
