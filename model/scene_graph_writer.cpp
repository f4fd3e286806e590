// Writing a graph back in the container format: a numbering pass that puts
// every node in the order the reader will meet it, then the write pass.
#include "model/graph.h"
#include "model/node_data.h"
#include "model/values.h"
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

void SceneGraph::write(ByteWriter& out)
{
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
}

std::string SceneGraph::serialize()
{
    ByteWriter out;
    out.reserve(static_cast<std::size_t>(loadedSize_));
    write(out);
    return out.take();
}

void SceneGraph::save(const std::string& path)
{
    ByteWriter out;
    out.copyLater();
    out.reserve(static_cast<std::size_t>(loadedSize_ - leftInFile_));
    write(out);
    // A file changed since the load is refused before `path` is touched.
    for (const ByteWriter::Copy& copy : out.copies())
        check(copy.file->unchanged(), "The file changed after it was loaded.");

    const std::unique_ptr<platform::OutputFile> target = platform::OutputFile::open(path);
    if (!target)
        throw WriteError("Could not open " + path + " for writing.");
    // The parts left in the file go through a block of their own, a piece at a time.
    constexpr std::size_t kBlock = std::size_t { 1 } << 20;
    std::vector<std::uint8_t> block;
    const std::string_view held = out.data();
    std::size_t at = 0;
    bool written = true;
    for (const ByteWriter::Copy& copy : out.copies()) {
        written = written && target->write(held.substr(at, copy.at - at));
        at = copy.at;
        block.resize(std::min(kBlock, copy.size));
        for (std::size_t done = 0; written && done < copy.size;) {
            const std::size_t n = std::min(kBlock, copy.size - done);
            readUnchanged(*copy.file, copy.offset + done, block.data(), n);
            written = target->write(std::string_view(reinterpret_cast<const char*>(block.data()), n));
            done += n;
        }
    }
    written = written && target->write(held.substr(at));
    if (!target->close() || !written)
        throw WriteError("Could not write " + path + ".");
}

} // namespace NR2003
