// Writing a graph back in the container format: a numbering pass that puts
// every node in the order the reader will meet it, then the write pass.
#include "model/graph.h"
#include "model/helper_thread.h"
#include "model/node_data.h"
#include "model/values.h"
#include "platform/platform.h"

namespace NR2003 {

namespace {

// A save writes its output out whenever the writer holds this much, and
// copies the arrays left in the loaded file in pieces of this size.
constexpr std::size_t kWriteOutAt = std::size_t { 1 } << 20;

// Tables of this many entries or more have their numbering reset in this
// many parts at once: below it, starting threads costs more than it saves.
constexpr std::size_t kResetInPartsFrom = std::size_t { 1 } << 18;
constexpr std::size_t kResetParts = 4;

// How many table entries ahead of a walk in table order the nodes are asked
// for: a large graph's nodes are mostly out of the caches, and each one
// asked for early is a wait on memory saved.
constexpr std::size_t kAhead = 16;

// Asks for the first lines of a node: the node, its object and the start of
// its body.
void prefetchNode(const GraphNode* node)
{
    __builtin_prefetch(node);
    __builtin_prefetch(reinterpret_cast<const char*>(node) + 64);
}

// Writes what `out` holds, with the parts it noted copied from their file, to
// `target` (the file at `path`), and empties `out`.
void writeOut(ByteWriter& out, platform::OutputFile& target, const std::string& path, std::vector<std::uint8_t>& block)
{
    // The parts left in the file go through `block`, a piece at a time.
    const std::string_view held = out.data();
    std::size_t at = 0;
    const auto put = [&](std::string_view bytes) {
        if (!target.write(bytes))
            throw WriteError("Could not write " + path + ".");
    };
    for (const ByteWriter::Copy& copy : out.copies()) {
        put(held.substr(at, copy.at - at));
        at = copy.at;
        block.resize(std::min(kWriteOutAt, copy.size));
        for (std::size_t done = 0; done < copy.size;) {
            const std::size_t n = std::min(kWriteOutAt, copy.size - done);
            readUnchanged(*copy.file, copy.offset + done, block.data(), n);
            put(std::string_view(reinterpret_cast<const char*>(block.data()), n));
            done += n;
        }
    }
    put(held.substr(at));
    out.clear();
}

} // namespace

// Where save() sends what the writer holds whenever that grows past a block:
// to the target file, written out on a helper thread while the writer fills
// the next block (in the caller's thread where there is no helper). An error
// of a write is raised by the next call.
class SaveTarget {
public:
    SaveTarget(platform::OutputFile& file, const std::string& path)
        : file_(file)
        , path_(path)
        , helper_(HelperThread::start())
    {
    }

    // Takes what `out` holds to be written out, and leaves it empty.
    void take(ByteWriter& out)
    {
        if (!helper_) {
            writeOut(out, file_, path_, block_);
            return;
        }
        if (helper_->busy())
            helper_->wait();
        // The writer goes on in the memory the helper has written out, which
        // grows only as far as a block of the writer's takes it.
        held_.swapHeld(out);
        helper_->run([this] { writeOut(held_, file_, path_, block_); });
    }

    // Writes out what `out` still holds, once every block before it is out.
    void finish(ByteWriter& out)
    {
        if (helper_ && helper_->busy())
            helper_->wait();
        writeOut(out, file_, path_, block_);
    }

private:
    platform::OutputFile& file_;
    const std::string& path_;
    // What the helper writes out, and the block that parts left in the
    // loaded file are copied through (by one thread at a time).
    ByteWriter held_;
    std::vector<std::uint8_t> block_;
    std::unique_ptr<HelperThread> helper_; // last: it stops before the rest goes
};

void collectNodeRef(const NodeRef& self, SceneGraph& graph)
{
    const bool first = self->kind == NodeKind::Object && self->index == 0;
    if (graph.visitor_)
        (*graph.visitor_)(self, graph.visitDepth_, first);
    if (!first)
        return;
    // A node enters the table before it is numbered, so that every numbered
    // node is in the table, for the reset after the write, whatever fails.
    self->index = static_cast<std::int32_t>(graph.enterCollected(self));
    // A descriptor keeps the first table position that holds it; one not in
    // the table yet follows its object.
    const Object& object = *self->object();
    GraphNode& descriptor = *object.descriptorNode;
    if (descriptor.index == 0)
        descriptor.index = static_cast<std::int32_t>(graph.enterCollected(object.descriptorNode));
    if (object.data()) {
        ++graph.visitDepth_;
        object.data()->collectNodes(graph);
        --graph.visitDepth_;
    }
}

std::size_t SceneGraph::enterCollected(const NodeRef& node)
{
    const std::size_t at = collected_;
    if (at < nodes.size()) {
        // The entry a few places on is, in a graph unchanged since it was
        // read or written, the node this pass meets a few nodes from now:
        // its memory is asked for before the pass gets there.
        if (at + kAhead < nodes.size())
            prefetchNode(nodes[at + kAhead].get());
        nodes[at] = node;
    } else {
        nodes.push_back(node);
    }
    collected_ = at + 1;
    return at;
}

void SceneGraph::startCollecting()
{
    if (nodes.empty())
        nodes.push_back(nullNode());
    nodes[0] = nullNode();
    collected_ = 1;
}

void SceneGraph::endCollecting() noexcept
{
    // What is left after the entries written is the table as it was.
    if (collected_ < nodes.size())
        nodes.resize(collected_);
}

void SceneGraph::writeNodeRef(const NodeRef& node, std::int32_t& counter)
{
    ByteWriter& out = *out_;
    if (target_ && out.data().size() >= kWriteOutAt)
        target_->take(out);
    check(node->kind != NodeKind::Descriptor, "Attempted to write descriptor node as object or null node.");
    if (node->kind == NodeKind::Null) {
        out.u32(0);
        return;
    }
    const Object& object = *node->object();
    out.u32(static_cast<std::uint32_t>(node->index));
    if (node->index < counter)
        return; // a repeated reference is its index alone
    // The table holds the nodes in writing order: the one a few places on
    // is written a few objects from now.
    if (static_cast<std::size_t>(counter) + kAhead < nodes.size())
        prefetchNode(nodes[static_cast<std::size_t>(counter) + kAhead].get());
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

void SceneGraph::resetNumbering() noexcept
{
    // Each node is in the table once, so that parts of it can be reset on
    // threads of their own: a large graph's nodes are mostly out of the
    // caches, and a walk over them waits on memory.
    const std::size_t count = nodes.size();
    const auto reset = [this](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (i + kAhead < to)
                __builtin_prefetch(nodes[i + kAhead].get(), 1);
            GraphNode* node = nodes[i].get();
            if (node && node->kind != NodeKind::Null)
                node->index = 0;
        }
    };
    try {
        inParts(0, count, count < kResetInPartsFrom ? 1 : kResetParts, reset);
    } catch (...) {
        // Only the start of a part can fail (no thread, no memory): whatever
        // a part left, a walk here covers.
        reset(0, 0, count);
    }
}

// Every write and every walk ends by resetting the numbering it gave, when it
// fails too, so that a graph is always as a load leaves it (every index 0)
// when one begins.
void SceneGraph::visitReferences(const ReferenceVisitor& visit)
{
    startCollecting();
    visitor_ = &visit;
    visitDepth_ = 0;
    try {
        collectNodeRef(root, *this);
        endCollecting();
    } catch (...) {
        // A visitor left behind would be called by the next write, after its
        // end; the table is made whole again, in writing order.
        visitor_ = nullptr;
        endCollecting();
        resetNumbering();
        startCollecting();
        try {
            collectNodeRef(root, *this);
        } catch (...) {
            endCollecting();
            resetNumbering();
            throw;
        }
        endCollecting();
        resetNumbering();
        throw;
    }
    visitor_ = nullptr;
    resetNumbering();
}

void SceneGraph::write(ByteWriter& out)
{
    startCollecting();
    std::int32_t counter = 1;
    try {
        collectNodeRef(root, *this);
        endCollecting();
        out_ = &out;
        writeNodeRef(root, counter);
    } catch (...) {
        out_ = nullptr;
        endCollecting();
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
    // A file changed since the load is refused before `path` is touched.
    check(!source_ || source_->unchanged(), "The file changed after it was loaded.");
    const std::unique_ptr<platform::OutputFile> target = platform::OutputFile::open(path);
    if (!target)
        throw WriteError("Could not open " + path + " for writing.");
    // A loaded graph is written back in about the bytes it was read from.
    target->expect(loadedSize_);
    ByteWriter out;
    out.copyLater();
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(loadedSize_, 2 * kWriteOutAt)));
    SaveTarget writing(*target, path);
    target_ = &writing;
    try {
        write(out);
        writing.finish(out);
    } catch (...) {
        target_ = nullptr;
        throw;
    }
    target_ = nullptr;
    if (!target->close())
        throw WriteError("Could not write " + path + ".");
}

} // namespace NR2003
