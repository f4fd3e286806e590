// Writing a graph back in the container format: a numbering pass that puts
// every node in the order the reader will meet it, then the write pass.
#include "model/graph.h"
#include "model/node_data.h"
#include "platform/platform.h"

namespace NR2003 {

void collectNodeRef(const NodeRef& self, SceneGraph& graph)
{
    const bool first = self->kind == NodeKind::Object && self->index == 0;
    if (graph.visitor_)
        (*graph.visitor_)(self, graph.visitDepth_, first);
    if (!first)
        return;
    self->index = static_cast<std::int32_t>(graph.nodes.size());
    graph.nodes.push_back(self);
    // A descriptor keeps the first table position that holds it; one not in
    // the table yet follows its object.
    const Object& object = *self->object();
    GraphNode& descriptor = *object.descriptorNode;
    if (descriptor.index == 0) {
        descriptor.index = self->index + 1;
        graph.nodes.push_back(object.descriptorNode);
    }
    if (object.data()) {
        ++graph.visitDepth_;
        object.data()->collectNodes(graph);
        --graph.visitDepth_;
    }
}

void SceneGraph::writeNodeRef(const NodeRef& node, std::int32_t& counter)
{
    ByteWriter& out = *out_;
    check(node->kind != NodeKind::Descriptor, "Attempted to write descriptor node as object or null node.");
    if (node->kind == NodeKind::Null) {
        out.u32(0);
        return;
    }
    const Object& object = *node->object();
    out.u32(static_cast<std::uint32_t>(node->index));
    if (node->index < counter)
        return; // a repeated reference is its index alone
    ++counter;
    const std::int32_t descriptorIndex = object.descriptorNode->index;
    out.u32(static_cast<std::uint32_t>(descriptorIndex));
    if (descriptorIndex == counter) {
        out.text(object.descriptorNode->descriptor()->name);
        ++counter;
    }
    out.u32(1);
    if (object.name.empty())
        out.u32(0);
    else
        out.text(object.name);
    if (object.data())
        object.data()->write(*this, out, counter);
}

void SceneGraph::resetNumbering()
{
    for (const NodeRef& node : nodes) {
        if (node && node->kind != NodeKind::Null)
            node->index = 0;
    }
}

void SceneGraph::visitReferences(const ReferenceVisitor& visit)
{
    resetNumbering();
    nodes.assign({ nullNode() });
    visitor_ = &visit;
    visitDepth_ = 0;
    collectNodeRef(root, *this);
    visitor_ = nullptr;
    resetNumbering();
}

std::string SceneGraph::serialize()
{
    ByteWriter out;
    out.reserve(static_cast<std::size_t>(loadedSize_));
    resetNumbering();
    nodes.assign({ nullNode() });
    collectNodeRef(root, *this);

    out_ = &out;
    std::int32_t counter = 1;
    try {
        writeNodeRef(root, counter);
    } catch (...) {
        out_ = nullptr;
        resetNumbering();
        throw;
    }
    out_ = nullptr;
    // Leave the graph as a load leaves it, so that it can be written again.
    resetNumbering();
    return out.take();
}

void SceneGraph::save(const std::string& path)
{
    const std::string bytes = serialize();
    switch (platform::writeFile(path, bytes)) {
    case platform::WriteStatus::Written:
        return;
    case platform::WriteStatus::NotOpened:
        throw WriteError("Could not open " + path + " for writing.");
    case platform::WriteStatus::NotWritten:
        break;
    }
    throw WriteError("Could not write " + path + ".");
}

} // namespace NR2003
