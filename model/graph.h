// The node graph of one scene-graph file: nodes, their payloads, type codes
// and the SceneGraph that loads and writes them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/arena.h"
#include "model/byte_stream.h"

namespace NR2003 {

class ObjectData;
struct GraphNode;
class SaveTarget;
struct Object;
struct Descriptor;

// A reference to a node of a graph, as the graph's bodies hold them and the
// graph hands them out: a plain pointer, valid while the graph lives. To keep
// a node beyond that, take a SceneGraph::share.
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(std::nullptr_t) noexcept { }
    NodeRef(GraphNode* node) noexcept
        : node_(node)
    {
    }

    GraphNode* get() const noexcept { return node_; }
    GraphNode* operator->() const noexcept { return node_; }
    GraphNode& operator*() const noexcept { return *node_; }
    explicit operator bool() const noexcept { return node_ != nullptr; }
    friend bool operator==(const NodeRef&, const NodeRef&) = default;

private:
    GraphNode* node_ = nullptr;
};

// A node that keeps the graph holding it alive.
using SharedNode = std::shared_ptr<const GraphNode>;

// The registry row of an object node's descriptor (0 to 28), or one of the
// two codes of the nodes that are not objects.
using TypeCode = std::int64_t;

namespace Code {
inline constexpr TypeCode Unknown = 0;
inline constexpr TypeCode AnimatedTransform = 1;
inline constexpr TypeCode Appearance = 2;
inline constexpr TypeCode AppNode = 3;
inline constexpr TypeCode Billboard = 4;
inline constexpr TypeCode Empty = 5;
inline constexpr TypeCode F_Section = 6;
inline constexpr TypeCode Geometry = 7;
inline constexpr TypeCode Group = 8;
inline constexpr TypeCode LodSwitch = 9;
inline constexpr TypeCode PlainVertexList = 10;
inline constexpr TypeCode PointLight = 11;
inline constexpr TypeCode Portal = 12;
inline constexpr TypeCode RegionMorphVertexList = 13;
inline constexpr TypeCode Segment = 14;
inline constexpr TypeCode SelfLighting = 15;
inline constexpr TypeCode Shape = 16;
inline constexpr TypeCode StateSwitch = 17;
inline constexpr TypeCode Texture = 18;
inline constexpr TypeCode TextureCoords = 19;
inline constexpr TypeCode Track = 20;
inline constexpr TypeCode TrackDetail = 21;
inline constexpr TypeCode Transform = 22;
inline constexpr TypeCode TriList = 23;
inline constexpr TypeCode TriStrip = 24;
inline constexpr TypeCode TSO = 25;
inline constexpr TypeCode TSOReference = 26;
inline constexpr TypeCode W_Section = 27;
inline constexpr TypeCode X_Section = 28;
inline constexpr TypeCode Null = 30;
inline constexpr TypeCode DescriptorNode = 31;
} // namespace Code

enum class NodeKind : std::uint8_t { Null = 0, Object = 1, Descriptor = 2 };

// The type record of a descriptor node.
struct Descriptor {
    Text name;
    TypeCode code = Code::Unknown;
};

// The payload of an object node. It lives right after its node in the
// graph's arena (an ObjectNode), and the body, when there is one, right
// after it: neither takes a pointer of its own.
struct Object {
    Text name;
    NodeRef descriptorNode;
    // Where the object starts in the file it was loaded from: the reference
    // that introduces it. 0 for an object built in memory.
    std::uint64_t offset = 0;

    // The body; null exactly for the codes without one (0 and 5).
    ObjectData* data() const noexcept;
    // The node that holds this object.
    GraphNode& node() const noexcept;
};

// Every part of a node lives in its graph's arena; the pointers own nothing.
// A node is 8 bytes: its payload follows it (an ObjectNode or a
// DescriptorNode), so the accessors compute where it is from the kind.
struct GraphNode {
    NodeKind kind = NodeKind::Null;
    // Set when a body follows the object: every object whose code is
    // neither 0 nor 5, as the registry reads it.
    bool hasBody = false;
    // The type code, kept beside the kind: readers test it for every child.
    std::int16_t code = static_cast<std::int16_t>(Code::Null);
    // The position of an object or descriptor in a file being written; 0
    // until the writer numbers it. It fills what would be padding, so the
    // numbering costs a loaded graph nothing.
    std::int32_t index = 0;

    // The object of an object node; null for any other kind.
    Object* object() const noexcept;
    // The descriptor of a descriptor node; null for any other kind.
    Descriptor* descriptor() const noexcept;

    TypeCode typeCode() const { return code; }
};

// An object node and its object, side by side; a body follows when the node
// has one. Bodies are at most 8-aligned, so the body starts right after.
struct ObjectNode {
    GraphNode node;
    Object object;
};

// A descriptor node and its record, side by side.
struct DescriptorNode {
    GraphNode node;
    Descriptor descriptor;
};

static_assert(std::is_standard_layout_v<ObjectNode> && std::is_standard_layout_v<DescriptorNode>);
static_assert(offsetof(ObjectNode, object) == sizeof(GraphNode) && sizeof(ObjectNode) == sizeof(GraphNode) + sizeof(Object));
static_assert(offsetof(DescriptorNode, descriptor) == sizeof(GraphNode));

inline Object* GraphNode::object() const noexcept
{
    if (kind != NodeKind::Object)
        return nullptr;
    // The node is the first member of its ObjectNode, so the two share an address.
    return &reinterpret_cast<ObjectNode*>(const_cast<GraphNode*>(this))->object;
}

inline Descriptor* GraphNode::descriptor() const noexcept
{
    if (kind != NodeKind::Descriptor)
        return nullptr;
    return &reinterpret_cast<DescriptorNode*>(const_cast<GraphNode*>(this))->descriptor;
}

inline GraphNode& Object::node() const noexcept
{
    auto* block = reinterpret_cast<const std::byte*>(this) - offsetof(ObjectNode, object);
    return reinterpret_cast<ObjectNode*>(const_cast<std::byte*>(block))->node;
}

// Entry 0 of every node table and the value of every reference with index 0,
// shared by every graph.
NodeRef nullNode();

// Writing a scene-graph file failed: the target could not be opened or written.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a load failed: the byte offset of the field that broke a rule (the
// file size when the file ended early) and the objects being read at the
// time, from the root down, by table position and descriptor name.
struct LoadFailure {
    struct Frame {
        std::uint32_t index = 0;
        std::string descriptorName;
    };
    bool opened = false; // false: the file did not open, and nothing else is known
    std::uint64_t offset = 0;
    std::vector<Frame> objects;
};

// The table entries of the objects of a few types, noted by a load as it
// reads them: a caller that looks for those objects right after the load
// need not walk the whole table again, touching every node.
struct NotedEntries {
    std::vector<TypeCode> types; // the types to note, given before the load
    std::vector<std::size_t> entries; // the load's: the entries of objects of those types, in table order
};

class SceneGraph {
public:
    // An empty graph: a null root and a table holding the null node alone.
    SceneGraph();
    // Loads the file at `path`; only a regular file opens. When the load
    // fails and `failure` is given, it is filled in before the error
    // propagates. `noted`, when given, gets the entries of its types.
    explicit SceneGraph(const std::string& path, LoadFailure* failure = nullptr, NotedEntries* noted = nullptr);
    // Loads a file already held in memory.
    static SceneGraph fromMemory(std::span<const std::uint8_t> bytes, LoadFailure* failure = nullptr,
        NotedEntries* noted = nullptr);

    SceneGraph(SceneGraph&&) = default;
    SceneGraph& operator=(SceneGraph&&) = default;

    // A handle on `node` that keeps this graph's memory alive after the
    // graph itself is gone.
    SharedNode share(NodeRef node) const { return SharedNode(memory_, node.get()); }
    // The memory of the nodes; body readers make their records in it.
    Arena& arena() { return *memory_; }

    // Reads one node reference at the current position of the file being
    // loaded: the null node, a node read before, or a new object read here in
    // full. Body readers call it once for each reference they hold.
    NodeRef readNodeRef();

    // Reads a list of `count` references whose size word has been checked,
    // testing each as it arrives: the list is refused with `message` at the
    // first node that `accepts` refuses. It grows no faster than the bytes
    // left could fill it.
    template <class Accepts>
    List<NodeRef> readNodeRefs(std::uint32_t count, Accepts accepts, const char* message)
    {
        List<NodeRef> list(memory_.get());
        list.reserve(std::min<std::uint64_t>(count, in_->remaining() / 4));
        for (std::uint32_t i = 0; i < count; ++i) {
            list.push_back(readNodeRef());
            check(accepts(list.back()), message);
        }
        return list;
    }

    // The same for a list of nodes of one type.
    List<NodeRef> readNodeRefs(std::uint32_t count, TypeCode code, const char* message)
    {
        return readNodeRefs(count, [code](const NodeRef& node) { return node->typeCode() == code; }, message);
    }

    // Writes one node reference and, at the first reference to an object, the
    // whole object. `counter` is the number of table positions written so far.
    void writeNodeRef(const NodeRef& node, std::int32_t& counter);

    // The graph in the container format, numbered afresh from the root.
    std::string serialize();
    // Writes serialize() to `path`, creating or emptying it; throws WriteError.
    // The output goes to the file a block at a time, and the arrays left in
    // the file the graph was loaded from are copied from there, so that a
    // save holds little more than the graph: that file must be unchanged
    // (checked before `path` is opened, and as the arrays are copied).
    void save(const std::string& path);
    // The bytes after the root reference of the file loaded last, which no
    // load reads and no write gives back; 0 for a graph made in memory.
    std::uint64_t unreadSize() const { return unread_; }

    // Walks the graph from the root as the writer does, calling `visit` for
    // every reference in writing order with its nesting depth (0 for the
    // root) and whether the node is met for the first time. The table ends
    // up in writing order.
    using ReferenceVisitor = std::function<void(const NodeRef& node, std::size_t depth, bool first)>;
    void visitReferences(const ReferenceVisitor& visit);

    NodeRef root;
    std::vector<NodeRef> nodes;

private:
    void load(ByteReader& in, LoadFailure* failure, NotedEntries* noted);
    // Numbers the graph afresh from the root and writes it to `out`.
    void write(ByteWriter& out);
    NodeRef makeDescriptorNode(Text name);

    // Owns the nodes and all they hold; shared with the handles of share().
    std::shared_ptr<Arena> memory_;

    void resetNumbering() noexcept;
    // The collection pass's table: it is written over from entry 1 on, the
    // entries not reached yet kept as they were, and cut to the entries
    // written at the end. enterCollected gives the node's position.
    void startCollecting();
    std::size_t enterCollected(const NodeRef& node);
    void endCollecting() noexcept;
    std::size_t collected_ = 0;

    ByteReader* in_ = nullptr;
    // While a load reads: the entries to note, if any.
    NotedEntries* noted_ = nullptr;
    // Its types with codes 0 to 63, one bit each: a test per object that
    // costs no search.
    std::uint64_t notedCodes_ = 0;
    ByteWriter* out_ = nullptr;
    // The size of the file loaded last: what writing the graph back is
    // likely to take, so that the output is allocated once.
    std::uint64_t loadedSize_ = 0;
    std::uint64_t unread_ = 0;
    // The file the load left its large arrays in (kept open by the arena), if any.
    platform::InputFile* source_ = nullptr;
    // While save() writes: where what the writer holds goes whenever it
    // grows past a block.
    SaveTarget* target_ = nullptr;
    // While save() writes in pieces: where the numbering pass notes the end
    // of each object's positions.
    std::vector<std::uint32_t>* ends_ = nullptr;
    // The objects whose bodies are being read, outermost first. A failed load
    // leaves it as it was when the error was raised.
    std::vector<std::pair<std::uint32_t, const GraphNode*>> reading_;
    const ReferenceVisitor* visitor_ = nullptr;
    std::size_t visitDepth_ = 0;

    friend void collectNodeRef(const NodeRef& self, SceneGraph& graph);
};

// The writer's collection step for one reference: numbers the node when it is
// an object not numbered yet, appends it (and its descriptor when new) to the
// graph's table, then goes on with the references of its body.
void collectNodeRef(const NodeRef& self, SceneGraph& graph);

} // namespace NR2003
