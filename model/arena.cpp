#include "model/arena.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <mutex>
#include <utility>
#include <thread>
#include <vector>

#include "model/byte_stream.h"
#include "model/helper_thread.h"
#include "model/sanitizers.h"
#include "platform/platform.h"

namespace NR2003 {

namespace {

// Under AddressSanitizer chunks come from the heap, where it sees them.
constexpr bool kPages = !kAddressSanitizer;

// One huge page: taking a chunk costs one fault where small pages would cost
// hundreds, which on virtual machines is far more than the records in it.
constexpr std::size_t kChunk = std::size_t { 1 } << 21;
// Larger requests come from the heap, so that a chunk is never left mostly empty.
constexpr std::size_t kLargest = kChunk / 4;

// The end of a load goes in a chunk of about the size it still needs, in
// small pages touched as they fill, down to this size: the last whole chunk
// of a load was half empty on average, and its pages taken all the same.
constexpr std::size_t kSmallestChunk = std::size_t { 1 } << 16;

// A chunk of `bytes`, a power of two up to kChunk; a whole chunk is one huge
// page, touched at once.
void* newChunk(std::size_t bytes = kChunk)
{
    if (!kPages)
        return ::operator new(bytes, std::align_val_t { 64 });
    void* pages = platform::allocatePages(bytes);
    if (!pages)
        throw std::bad_alloc();
    if (bytes == kChunk)
        platform::prepareLargeBlock(pages, kChunk);
    return pages;
}

void releaseChunk(void* pages, std::size_t bytes) noexcept
{
    if (!kPages)
        ::operator delete(pages, std::align_val_t { 64 });
    else
        platform::releasePages(pages, bytes);
}

// The kernel clears fresh pages at their first touch, and on a virtual
// machine whose host has taken them back that may cost as much as the load
// that fills them. Helper threads get the next chunks ready while a load
// fills the current one, so that the clearing runs beside the load, not in
// it. Pages the host has taken back can take a helper longer to clear than
// a node-heavy load takes to fill them, so one chunk ahead kept such loads
// waiting: two helpers clear two chunks at once. Chunks are made ready only
// when asked for: a chunk made and never used is memory held for nothing.
// Without a helper, chunks are made when they are taken.
class ChunkMaker {
public:
    static constexpr std::size_t kMostAhead = 2;

    // A whole chunk: the oldest one made ready, or a new one (null instead,
    // when none is ready and not `orNew`). Then up to `ahead` chunks are made
    // ready beforehand, for the next calls.
    void* take(std::size_t ahead, bool orNew)
    {
        std::unique_lock lock(mutex_);
        void* chunk = nullptr;
        if (making_ != 0) {
            Maker& oldest = makers_[oldest_];
            oldest_ = (oldest_ + 1) % makers_.size();
            --making_;
            try {
                oldest.helper->wait();
                chunk = std::exchange(oldest.ready, nullptr);
            } catch (const std::bad_alloc&) {
                // Made below, where a failure is the caller's.
            }
        }
        if (ahead != 0 && !started_)
            start();
        for (; making_ < std::min(ahead, makers_.size()); ++making_) {
            Maker& maker = makers_[(oldest_ + making_) % makers_.size()];
            maker.helper->run([&maker] { maker.ready = newChunk(); });
        }
        lock.unlock();
        return chunk || !orNew ? chunk : newChunk();
    }

private:
    struct Maker {
        std::unique_ptr<HelperThread> helper;
        void* ready = nullptr;
    };

    // As many helpers as start, up to kMostAhead; none where no thread can run.
    void start()
    {
        started_ = true;
        try {
            makers_.reserve(kMostAhead);
            while (makers_.size() < kMostAhead) {
                std::unique_ptr<HelperThread> helper = HelperThread::start();
                if (!helper)
                    break;
                makers_.push_back({ std::move(helper) });
            }
        } catch (const std::bad_alloc&) {
        }
    }

    std::mutex mutex_;
    std::vector<Maker> makers_; // reserved once: a job holds its maker
    std::size_t oldest_ = 0; // the maker whose chunk is taken next
    std::size_t making_ = 0; // how many makers, from the oldest on, are at work
    bool started_ = false;
};

// Never destroyed: its helper may be at work until the program ends.
ChunkMaker& chunkMaker()
{
    static ChunkMaker* const instance = new ChunkMaker;
    return *instance;
}

// Arenas whose graphs are gone, kept for the next graphs: a few, as many as
// threads are likely to load at once.
class Spares {
public:
    Arena* take()
    {
        std::lock_guard lock(mutex_);
        if (arenas_.empty())
            return nullptr;
        Arena* arena = arenas_.back();
        arenas_.pop_back();
        return arena;
    }

    void give(Arena* arena) noexcept
    {
        arena->rewind();
        {
            std::lock_guard lock(mutex_);
            if (arenas_.size() < arenas_.capacity()) {
                arenas_.push_back(arena);
                return;
            }
        }
        delete arena;
    }

    Spares() { arenas_.reserve(std::max(4u, std::thread::hardware_concurrency())); }

private:
    std::mutex mutex_;
    std::vector<Arena*> arenas_;
};

// Never destroyed: graphs may be released while the program exits.
Spares& spares()
{
    static Spares* const instance = new Spares;
    return *instance;
}

// An arena behind a lock, for lists made outside any graph.
class LooseMemory final : public MemoryResource {
    void* do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        std::lock_guard lock(mutex_);
        return arena_.take(bytes, alignment);
    }
    void do_deallocate(void*, std::size_t, std::size_t) override {}

    std::mutex mutex_;
    Arena arena_;
};

} // namespace

MemoryResource* looseMemory() noexcept
{
    // Never destroyed: what it holds may be in use until the program ends.
    static LooseMemory* const loose = new LooseMemory;
    return loose;
}

Arena::~Arena()
{
    releaseLarge();
    for (const Chunk& chunk : chunks_)
        releaseChunk(chunk.pages, chunk.bytes);
}

void Arena::rewind() noexcept
{
    releaseLarge();
    held_.clear();
    following_ = nullptr;
    current_ = 0;
    entered_ = 0;
    next_ = end_ = 0;
}

void Arena::releaseLarge() noexcept
{
    for (void* block : large_)
        ::operator delete(block, std::align_val_t { alignof(std::max_align_t) });
    large_.clear();
}

void* Arena::grow(std::size_t bytes, std::size_t alignment)
{
    if (bytes > kLargest || alignment > 64) {
        large_.reserve(large_.size() + 1);
        void* block = ::operator new(bytes, std::align_val_t { alignof(std::max_align_t) });
        if (alignment > alignof(std::max_align_t)) {
            ::operator delete(block, std::align_val_t { alignof(std::max_align_t) });
            throw std::bad_alloc();
        }
        large_.push_back(block);
        return block;
    }
    if (current_ == chunks_.size()) {
        chunks_.reserve(chunks_.size() + 1);
        const std::optional<double> left = likelyStillNeeded();
        const bool nearTheEnd = left && *left < static_cast<double>(kChunk / 2);
        // A whole chunk is made beforehand only when the load, as far as it
        // has got, is likely to need more than this one and half of that chunk.
        std::size_t ahead = 0;
        if (entered_ != 0 && left)
            while (ahead < ChunkMaker::kMostAhead && *left > (static_cast<double>(ahead) + 1.5) * static_cast<double>(kChunk))
                ++ahead;
        void* whole = kPages ? chunkMaker().take(ahead, !nearTheEnd) : nullptr;
        if (whole) {
            chunks_.push_back({ whole, kChunk });
        } else if (nearTheEnd) {
            const auto wanted = static_cast<std::size_t>(*left * 1.25) + bytes + alignment;
            const std::size_t size = std::bit_ceil(std::max(wanted, kSmallestChunk));
            chunks_.push_back({ newChunk(size), size });
        } else {
            chunks_.push_back({ newChunk(), kChunk });
        }
    }
    const Chunk& chunk = chunks_[current_++];
    entered_ += chunk.bytes;
    next_ = reinterpret_cast<std::uintptr_t>(chunk.pages);
    end_ = next_ + chunk.bytes;
    return take(bytes, alignment);
}

std::optional<double> Arena::likelyStillNeeded() const
{
    // The records made so far per byte read, times the bytes left; before
    // the first chunk, twice the bytes left (loads take 0.03 to 1.4 times
    // their file). Only a load's arena can tell.
    if (!following_)
        return std::nullopt;
    const auto left = static_cast<double>(following_->remaining());
    if (entered_ == 0 || following_->offset() == 0)
        return 2 * left;
    return static_cast<double>(entered_) / static_cast<double>(following_->offset()) * left;
}

std::shared_ptr<Arena> Arena::acquire()
{
    Arena* arena = spares().take();
    if (!arena)
        arena = new Arena;
    return std::shared_ptr<Arena>(arena, [](Arena* released) { spares().give(released); });
}

} // namespace NR2003
