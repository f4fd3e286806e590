// Any byte string loads to a graph or one FormatError, and every body of a
// loaded graph answers isValid.
#include <cstddef>
#include <cstdint>

#include "model/node_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const NR2003::SceneGraph graph = NR2003::SceneGraph::fromMemory({ data, size });
        for (const NR2003::NodeRef& node : graph.nodes) {
            if (node->kind == NR2003::NodeKind::Object && node->object->data)
                static_cast<void>(node->object->data->isValid());
        }
    } catch (const NR2003::FormatError&) {
    }
    return 0;
}
