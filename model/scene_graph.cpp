// Loading a scene-graph file: the node references, descriptor records and
// object headers of the container, read depth-first in one pass.

#include <algorithm>

#include "model/graph.h"
#include "model/node_data.h"
#include "model/registry.h"
#include "platform/platform.h"

namespace NR2003 {

namespace {

// Real files nest a few dozen levels at most. The limit keeps a crafted chain
// of nested objects from exhausting the stack of the reader, the writer and
// the destructors, which all recurse once per level.
constexpr std::uint32_t kMaxDepth = 1024;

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

    bool seek(std::uint64_t offset) override
    {
        offset_ = offset;
        return true;
    }

private:
    platform::InputFile& file_;
    std::uint64_t offset_ = 0;
};

// Each table entry but the null node's stands for at least 10 bytes of the
// file: a new object's reference, descriptor index, header word and name
// length take 16, and the descriptor it may bring along adds one more entry
// for at least 4 more.
constexpr std::uint64_t kLeastBytesPerEntry = 10;
// The table is reserved for the most entries the file can hold, up to this
// many (8 MiB of table); a larger file's table grows from there.
constexpr std::uint64_t kMostReserved = std::uint64_t { 1 } << 20;

// Moves the table to storage for `capacity` entries, asked to sit on huge
// pages when it is large.
void moveTable(std::vector<NodeRef>& table, std::size_t capacity)
{
    std::vector<NodeRef> larger;
    larger.reserve(capacity);
    platform::adviseHugePages(larger.data(), larger.capacity() * sizeof(NodeRef));
    larger.assign(table.begin(), table.end());
    table.swap(larger);
}

// The table of a load of `fileSize` bytes, reserved in one step so that it
// neither moves nor touches new pages as it fills: only the entries written
// take memory.
void reserveTable(std::vector<NodeRef>& table, std::uint64_t fileSize)
{
    const std::uint64_t most = std::min(fileSize / kLeastBytesPerEntry + 1, kMostReserved);
    if (most > table.capacity())
        moveTable(table, static_cast<std::size_t>(most));
}

// Makes room for one more entry. The table grows as a vector does.
void makeRoom(std::vector<NodeRef>& table)
{
    if (table.size() == table.capacity() && table.size() >= 4096)
        moveTable(table, 2 * table.size());
}

// Whether a type code has a bit of its own in a 64-bit set: every code the
// registry gives does.
bool isSmallCode(TypeCode code)
{
    return code >= 0 && code < 64;
}

// Never written to, and shared by every graph on every thread.
GraphNode theNullNode;

} // namespace

NodeRef nullNode()
{
    return &theNullNode;
}

NodeRef SceneGraph::makeDescriptorNode(Text name)
{
    const TypeCode code = DescriptorRegistry::lookup(name);
    return &memory_->make<DescriptorNode>(DescriptorNode { { NodeKind::Descriptor, false, static_cast<std::int16_t>(Code::DescriptorNode), 0 }, { std::move(name), code } })->node;
}

SceneGraph::SceneGraph()
    : root(nullNode())
    , nodes { nullNode() }
{
}

SceneGraph::SceneGraph(const std::string& path, LoadFailure* failure, NotedEntries* noted)
{
    // Only a regular file opens, so that no name can make a load hang.
    const std::shared_ptr<platform::InputFile> file = platform::InputFile::open(path);
    if (!file) {
        if (failure)
            *failure = {};
        throw FormatError("Failed to open scene graph file.");
    }
    FileSource source(*file);
    ByteReader in(source, file->size());
    in.leaveLargeArraysIn(file);
    load(in, failure, noted);
    memory_->hold(file);
}

SceneGraph SceneGraph::fromMemory(std::span<const std::uint8_t> bytes, LoadFailure* failure, NotedEntries* noted)
{
    SceneGraph graph;
    ByteReader in(bytes);
    graph.load(in, failure, noted);
    return graph;
}

void SceneGraph::load(ByteReader& in, LoadFailure* failure, NotedEntries* noted)
{
    nodes.assign({ nullNode() });
    reserveTable(nodes, in.size());
    reading_.clear();
    if (noted)
        noted->entries.clear();
    memory_ = Arena::acquire();
    in.keepIn(memory_.get());
    in_ = &in;
    noted_ = noted;
    notedCodes_ = 0;
    if (noted) {
        for (const TypeCode code : noted->types)
            notedCodes_ |= isSmallCode(code) ? std::uint64_t { 1 } << code : 0;
    }
    memory_->follow(&in);
    struct Done {
        Arena& memory;
        NotedEntries*& noted;
        ~Done()
        {
            memory.follow(nullptr);
            noted = nullptr;
        }
    } done { *memory_, noted_ };
    try {
        root = readNodeRef();
    } catch (const FormatError&) {
        in_ = nullptr;
        if (failure) {
            failure->opened = true;
            failure->offset = in.fieldStart();
            failure->objects.clear();
            for (const auto& [index, descriptorNode] : reading_)
                failure->objects.push_back({ index, std::string(descriptorNode->descriptor()->name) });
        }
        throw;
    } catch (...) {
        in_ = nullptr;
        throw;
    }
    in_ = nullptr;
    // Noted as each body was complete: the innermost first.
    if (noted)
        std::sort(noted->entries.begin(), noted->entries.end());
    loadedSize_ = in.size();
    unread_ = in.remaining();
    source_ = in.file().get();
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
        const NodeRef node = nodes[index];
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
        check(DescriptorRegistry::isPermittedNameLength(length), "Descriptor string length is invalid.");
        descriptorNode = makeDescriptorNode(in.text(length));
        makeRoom(nodes);
        nodes.push_back(descriptorNode);
    }

    check(in.u32() == 1, "Header validation check failed.");
    ObjectHeader header { in.text(in.u32()), descriptorNode, start };
    const TypeCode code = descriptorNode->descriptor()->code;
    reading_.emplace_back(index, descriptorNode.get());
    // The node enters the table only when its body is complete.
    const NodeRef node = DescriptorRegistry::reader(code)(*this, in, std::move(header));
    reading_.pop_back();
    nodes[index] = node;
    if (isSmallCode(code) ? (notedCodes_ >> code & 1) != 0
                          : noted_ != nullptr && std::find(noted_->types.begin(), noted_->types.end(), code) != noted_->types.end())
        noted_->entries.push_back(index);
    // A check the parent makes on this reference points at its start.
    in.markField(start);
    return node;
}

} // namespace NR2003
