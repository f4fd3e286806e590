// Loading a scene-graph file: the node references, descriptor records and
// object headers of the container, read depth-first in one pass.
#include <iterator>

#include "model/graph.h"
#include "model/node_data.h"
#include "model/node_memory.h"
#include "model/registry.h"
#include "platform/platform.h"

namespace NR2003 {

namespace {

// Real files nest a few dozen levels at most. The limit keeps a crafted chain
// of nested objects from exhausting the stack of the reader, the writer and
// the destructors, which all recurse once per level.
constexpr std::uint32_t kMaxDepth = 1024;

// The descriptor name lengths the reader accepts: the lengths of the registry
// names plus their zero byte, as a bit set over 0 to 63.
constexpr std::uint64_t kPermittedNameLengths = 0x115FF4000;

class FileSource : public ByteSource {
public:
    explicit FileSource(platform::InputFile& file)
        : file_(file)
    {
    }

    std::size_t readSome(std::uint8_t* into, std::size_t size) override
    {
        const std::size_t got = file_.readAt(offset_, into, size);
        offset_ += got;
        return got;
    }

private:
    platform::InputFile& file_;
    std::uint64_t offset_ = 0;
};

// Makes room for one more entry. The table grows as a vector does, but a
// large one is asked to sit on huge pages.
void makeRoom(std::vector<NodeRef>& table)
{
    if (table.size() < table.capacity() || table.size() < 4096)
        return;
    std::vector<NodeRef> larger;
    larger.reserve(2 * table.size());
    platform::adviseHugePages(larger.data(), larger.capacity() * sizeof(NodeRef));
    std::move(table.begin(), table.end(), std::back_inserter(larger));
    table.swap(larger);
}

NodeRef makeNullNode()
{
    return std::make_shared<GraphNode>();
}

} // namespace

const NodeRef& nullNode()
{
    static const NodeRef node = makeNullNode();
    return node;
}

TypeCode GraphNode::typeCode() const
{
    switch (kind) {
    case NodeKind::Null:
        return Code::Null;
    case NodeKind::Descriptor:
        return Code::DescriptorNode;
    case NodeKind::Object:
        return object->descriptorNode->descriptor->code;
    }
    return Code::Unknown;
}

SceneGraph::SceneGraph()
    : root(nullNode())
    , nodes { nullNode() }
{
}

SceneGraph::SceneGraph(const std::string& path, LoadFailure* failure)
{
    DescriptorRegistry::ensureFilled();
    // Only a regular file opens, so that no name can make a load hang.
    const auto file = platform::InputFile::open(path);
    if (!file) {
        if (failure)
            *failure = {};
        throw FormatError("Failed to open scene graph file.");
    }
    FileSource source(*file);
    ByteReader in(source, file->size());
    load(in, failure);
}

SceneGraph SceneGraph::fromMemory(std::span<const std::uint8_t> bytes, LoadFailure* failure)
{
    DescriptorRegistry::ensureFilled();
    SceneGraph graph;
    ByteReader in(bytes);
    graph.load(in, failure);
    return graph;
}

void SceneGraph::load(ByteReader& in, LoadFailure* failure)
{
    nodes.assign({ nullNode() });
    reading_.clear();
    in_ = &in;
    try {
        root = readNodeRef();
    } catch (const FormatError& error) {
        in_ = nullptr;
        if (failure) {
            const bool ended = dynamic_cast<const UnexpectedEndError*>(&error) != nullptr;
            failure->opened = true;
            failure->offset = ended ? in.size() : in.fieldStart();
            failure->objects.clear();
            for (const auto& [index, descriptorNode] : reading_)
                failure->objects.push_back({ index, descriptorNode->descriptor->name });
        }
        throw;
    } catch (...) {
        in_ = nullptr;
        throw;
    }
    in_ = nullptr;
    loadedSize_ = in.size();
}

NodeRef SceneGraph::readNodeRef()
{
    ByteReader& in = *in_;
    const std::uint64_t start = in.offset();
    const std::uint32_t index = in.u32();
    const std::size_t tableSize = nodes.size();
    check(index <= tableSize, "Object index is greater than the number of ndoes read plus 1.");
    if (index == 0)
        return nodes[0];
    if (index < tableSize) {
        const NodeRef& node = nodes[index];
        // An empty entry is reserved for an object whose body is still being
        // read: referring to it would make the graph a cycle.
        check(node != nullptr, "Object index references a node that is still being read.");
        check(node->kind == NodeKind::Object, "Reference to object node references descriptor node");
        return node;
    }

    check(reading_.size() < kMaxDepth, "Objects are nested too deeply.");
    makeRoom(nodes);
    nodes.emplace_back(); // reserved for this object until its body is complete

    const std::uint32_t descriptorIndex = in.u32();
    const std::size_t withObject = nodes.size();
    check(descriptorIndex != 0, "Descriptor index references a null descriptor or is negative.");
    check(descriptorIndex <= withObject, "Descriptor index is greater than the number of nodes read plus 1.");
    NodeRef descriptorNode;
    if (descriptorIndex < withObject) {
        descriptorNode = nodes[descriptorIndex];
        check(descriptorNode != nullptr && descriptorNode->kind == NodeKind::Descriptor,
            "Reference to descriptor node references object node");
    } else {
        const std::uint32_t length = in.u32();
        check(length <= 32 && (kPermittedNameLengths >> length & 1) != 0, "Descriptor string length is invalid.");
        auto descriptor = makeNode<Descriptor>();
        descriptor->name = in.text(length);
        descriptor->code = DescriptorRegistry::lookup(descriptor->name);
        descriptorNode = makeNode<GraphNode>();
        descriptorNode->kind = NodeKind::Descriptor;
        descriptorNode->descriptor = std::move(descriptor);
        makeRoom(nodes);
        nodes.push_back(descriptorNode);
    }

    check(in.u32() == 1, "Header validation check failed.");
    auto object = makeNode<Object>();
    // Made beside its object, so that walks over the table find both in one
    // place; it enters the table only when the body is complete.
    auto node = makeNode<GraphNode>();
    object->name = in.text(in.u32());
    object->descriptorNode = std::move(descriptorNode);

    reading_.emplace_back(index, object->descriptorNode.get());
    object->data = DescriptorRegistry::factory(object->descriptorNode->descriptor->code)(*this, in);
    reading_.pop_back();

    node->kind = NodeKind::Object;
    node->object = std::move(object);
    nodes[index] = node;
    // A check the parent makes on this reference points at its start.
    in.markField(start);
    return node;
}

} // namespace NR2003
