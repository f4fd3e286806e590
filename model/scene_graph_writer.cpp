// Writing a graph back in the container format: a numbering pass that puts
// every node in the order the reader will meet it, then the write pass (for
// a large graph saved to a file, in pieces on helper threads).
#include "model/graph.h"
#include "model/helper_thread.h"
#include "model/node_data.h"
#include "model/values.h"
#include "platform/platform.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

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

// Tables of this many entries or more are written in pieces on helper
// threads (Pieces, below): below it, the threads cost more than they save.
constexpr std::size_t kInPiecesFrom = std::size_t { 1 } << 18;

// Where a helper that writes a piece puts it; null on the writer's thread.
thread_local ByteWriter* pieceOut = nullptr;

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

// The write pass of a large graph in pieces. The writer's thread writes
// the outer objects and hands each run of smaller objects, written back to
// back in the file, to the helpers that make pieces: each writes the run's
// whole records into a piece of its own. One more helper writes the pieces
// out to the file in their order. The numbering pass notes where the
// positions of each object's record end (`ends`), so that the writer's
// thread goes on past an object it hands over at once, with the positions
// that follow it. While pieces are made, the graph is only read: its
// numbers stay as the numbering pass left them until every piece is made.
class Pieces {
public:
    // The positions of one piece's run at most: an object with more is
    // written by the writer's thread, and the objects in it are handed over.
    static constexpr std::size_t kMostPositions = 8192;

    // Null where fewer than two helpers start, or memory runs short: the
    // graph is then written in one piece.
    static std::unique_ptr<Pieces> start(SceneGraph& graph, platform::OutputFile& file, const std::string& path,
        std::size_t tableSize)
    {
        std::unique_ptr<Pieces> pieces;
        try {
            pieces.reset(new Pieces(graph, file, path));
            for (std::size_t i = 0; i < kMakers; ++i) {
                std::unique_ptr<HelperThread> maker = HelperThread::start();
                if (!maker)
                    break;
                pieces->makers_.push_back(std::move(maker));
            }
            pieces->writer_ = HelperThread::start();
            if (pieces->makers_.size() < 2 || !pieces->writer_)
                return nullptr;
            pieces->ends.resize(tableSize);
            for (const auto& maker : pieces->makers_)
                maker->run([raw = pieces.get()] { raw->make(); });
            pieces->writer_->run([raw = pieces.get()] { raw->writeOutInOrder(); });
        } catch (const std::bad_alloc&) {
            return nullptr; // the helpers at work see the pieces stopped, and end
        }
        return pieces;
    }

    ~Pieces() { stop(); }
    Pieces(const Pieces&) = delete;
    Pieces& operator=(const Pieces&) = delete;

    // Where the positions of the record of the object at each position end.
    std::vector<std::uint32_t> ends;

    // Hands over the object `node` at position `at`, whose positions end at
    // `end`, to go after what `out` holds: with the run handed last, when
    // nothing was written between them and the run has room.
    void hand(GraphNode* node, std::size_t at, std::size_t end, ByteWriter& out)
    {
        if (open_ && out.data().empty() && out.copies().empty() && open_->positions + (end - at) <= kMostPositions) {
            open_->run.push_back(node);
            open_->positions += end - at;
            return;
        }
        std::unique_lock lock(mutex_);
        closeRun();
        awaitRoom(lock);
        if (!out.data().empty() || !out.copies().empty())
            putInOrder(out);
        Piece& piece = spare();
        piece.run.push_back(node);
        piece.first = static_cast<std::int32_t>(at);
        piece.positions = end - at;
        order_.push_back(&piece);
        open_ = &piece;
    }

    // What `out` holds goes next.
    void take(ByteWriter& out)
    {
        std::unique_lock lock(mutex_);
        closeRun();
        awaitRoom(lock);
        putInOrder(out);
        cv_.notify_all();
    }

    // The write pass is over: waits until every piece is made, and raises
    // what making one raised.
    void endPass()
    {
        std::unique_lock lock(mutex_);
        closeRun();
        cv_.wait(lock, [this] { return failed_ || std::all_of(order_.begin(), order_.end(), [](const Piece* piece) { return piece->made; }); });
        raiseFailure();
    }

    // Writes out what `out` still holds after the pieces, and raises what
    // writing them out raised.
    void finish(ByteWriter& out)
    {
        {
            std::unique_lock lock(mutex_);
            raiseFailure();
            if (!out.data().empty() || !out.copies().empty()) {
                awaitRoom(lock);
                putInOrder(out);
            }
            closed_ = true;
            cv_.notify_all();
        }
        writer_->wait();
        std::unique_lock lock(mutex_);
        raiseFailure();
    }

    // Ends every helper's work, whatever is left; for a pass that failed.
    void stop() noexcept
    {
        {
            std::lock_guard lock(mutex_);
            if (!closed_ || !order_.empty())
                failed_ = true;
            closed_ = true;
            open_ = nullptr;
        }
        cv_.notify_all();
        for (const auto& helper : makers_)
            waitQuietly(*helper);
        if (writer_)
            waitQuietly(*writer_);
    }

private:
    static constexpr std::size_t kMakers = 3;
    // Pieces in order and not yet written out, at most: the memory of a save
    // stays about a few blocks beyond the graph's.
    static constexpr std::size_t kMostHeld = 8;

    struct Piece {
        ByteWriter bytes;
        std::vector<GraphNode*> run; // empty for the writer's own bytes
        std::int32_t first = 0; // the position of the run's first object
        std::size_t positions = 0;
        bool made = false;
        std::exception_ptr error;
    };

    Pieces(SceneGraph& graph, platform::OutputFile& file, const std::string& path)
        : graph_(graph)
        , file_(file)
        , path_(path)
    {
    }

    static void waitQuietly(HelperThread& helper) noexcept
    {
        try {
            if (helper.busy())
                helper.wait();
        } catch (...) {
        }
    }

    // Under the lock, from here on.
    Piece& spare()
    {
        if (spare_.empty()) {
            all_.push_back(std::make_unique<Piece>());
            all_.back()->bytes.copyLater();
            return *all_.back();
        }
        Piece& piece = *spare_.back();
        spare_.pop_back();
        return piece;
    }

    void putInOrder(ByteWriter& out)
    {
        Piece& piece = spare();
        piece.bytes.swapHeld(out);
        piece.made = true;
        order_.push_back(&piece);
    }

    // The run being gathered goes to the makers: nothing more joins it.
    void closeRun()
    {
        if (!open_)
            return;
        toMake_.push_back(std::exchange(open_, nullptr));
        cv_.notify_all();
    }

    // Every piece in order was handed to the makers first, so that the
    // oldest is written out in time.
    void awaitRoom(std::unique_lock<std::mutex>& lock)
    {
        cv_.wait(lock, [this] { return failed_ || order_.size() < kMostHeld; });
        raiseFailure();
    }

    void raiseFailure()
    {
        if (failed_)
            std::rethrow_exception(error_ ? error_ : std::make_exception_ptr(std::bad_alloc()));
    }

    void fail(std::exception_ptr error)
    {
        std::lock_guard lock(mutex_);
        if (!error_)
            error_ = error;
        failed_ = true;
        cv_.notify_all();
    }

    // A maker's work: the runs handed over, until the save ends.
    void make()
    {
        for (;;) {
            Piece* piece = nullptr;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [this] { return failed_ || closed_ || !toMake_.empty(); });
                if (failed_ || toMake_.empty())
                    return;
                piece = toMake_.front();
                toMake_.pop_front();
            }
            try {
                pieceOut = &piece->bytes;
                std::int32_t counter = piece->first;
                for (GraphNode* node : piece->run)
                    graph_.writeNodeRef(NodeRef(node), counter);
            } catch (...) {
                piece->error = std::current_exception();
            }
            pieceOut = nullptr;
            std::lock_guard lock(mutex_);
            piece->made = true;
            cv_.notify_all();
        }
    }

    // The writer's work: each piece, once made, written out in order.
    void writeOutInOrder()
    {
        for (;;) {
            Piece* piece = nullptr;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [this] { return failed_ || (!order_.empty() && order_.front()->made) || (closed_ && order_.empty()); });
                if (failed_ || order_.empty())
                    return;
                piece = order_.front();
            }
            if (piece->error) {
                fail(piece->error);
                return;
            }
            try {
                writeOut(piece->bytes, file_, path_, block_);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            std::lock_guard lock(mutex_);
            order_.pop_front();
            piece->run.clear();
            piece->made = false;
            spare_.push_back(piece);
            cv_.notify_all();
        }
    }

    SceneGraph& graph_;
    platform::OutputFile& file_;
    const std::string& path_;
    std::vector<std::uint8_t> block_; // the writer's, for the arrays left in the loaded file

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Piece>> all_;
    std::vector<Piece*> spare_;
    std::deque<Piece*> order_; // in the file's order, not yet written out
    std::deque<Piece*> toMake_;
    Piece* open_ = nullptr; // the run being gathered: in order_, not yet handed to a maker
    bool closed_ = false; // nothing more is put in order
    bool failed_ = false;
    std::exception_ptr error_;
    std::vector<std::unique_ptr<HelperThread>> makers_;
    std::unique_ptr<HelperThread> writer_; // last: the helpers stop before the rest goes
};

// Where save() sends what the writer holds whenever that grows past a block:
// to the target file, written out on a helper thread while the writer fills
// the next block (in the caller's thread where there is no helper). An error
// of a write is raised by the next call.
class SaveTarget {
public:
    // In pieces (above) when `pieces` is not null.
    SaveTarget(platform::OutputFile& file, const std::string& path, std::unique_ptr<Pieces> pieces)
        : file_(file)
        , path_(path)
        , pieces_(std::move(pieces))
        , helper_(pieces_ ? nullptr : HelperThread::start())
    {
    }

    Pieces* pieces() const { return pieces_.get(); }

    // Takes what `out` holds to be written out, and leaves it empty.
    void take(ByteWriter& out)
    {
        if (pieces_) {
            pieces_->take(out);
            return;
        }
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

    // The write pass is over (or failed, when not `passed`): the graph is
    // no longer read, and its numbering may be reset.
    void endPass(bool passed)
    {
        if (!pieces_)
            return;
        if (passed)
            pieces_->endPass();
        else
            pieces_->stop();
    }

    // Writes out what `out` still holds, once every block before it is out.
    void finish(ByteWriter& out)
    {
        if (pieces_) {
            pieces_->finish(out);
            return;
        }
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
    std::unique_ptr<Pieces> pieces_;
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
    if (graph.ends_) {
        std::vector<std::uint32_t>& ends = *graph.ends_;
        const auto at = static_cast<std::size_t>(self->index);
        if (at >= ends.size())
            ends.resize(std::max(at + 1, 2 * ends.size()));
        ends[at] = static_cast<std::uint32_t>(graph.collected_);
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
    // A piece's helper writes into its piece, and hands nothing on.
    ByteWriter& out = pieceOut ? *pieceOut : *out_;
    const bool inPiece = pieceOut != nullptr;
    if (!inPiece && target_ && out.data().size() >= kWriteOutAt)
        target_->take(out);
    check(node->kind != NodeKind::Descriptor, "Attempted to write descriptor node as object or null node.");
    if (node->kind == NodeKind::Null) {
        out.u32(0);
        return;
    }
    if (!inPiece && ends_ && node->index >= counter) {
        const auto at = static_cast<std::size_t>(node->index);
        const std::size_t end = (*ends_)[at];
        if (end - at <= Pieces::kMostPositions) {
            target_->pieces()->hand(node.get(), at, end, out);
            counter = static_cast<std::int32_t>(end);
            return;
        }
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
        if (target_)
            target_->endPass(true);
    } catch (...) {
        out_ = nullptr;
        if (target_)
            target_->endPass(false);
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
    SaveTarget writing(*target, path, nodes.size() >= kInPiecesFrom ? Pieces::start(*this, *target, path, nodes.size()) : nullptr);
    target_ = &writing;
    ends_ = writing.pieces() ? &writing.pieces()->ends : nullptr;
    try {
        write(out);
        ends_ = nullptr;
        writing.finish(out);
    } catch (...) {
        target_ = nullptr;
        ends_ = nullptr;
        throw;
    }
    target_ = nullptr;
    if (!target->close())
        throw WriteError("Could not write " + path + ".");
}

} // namespace NR2003
