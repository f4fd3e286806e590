#include "model/arena.h"

#include <algorithm>
#include <mutex>
#include <thread>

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

void* newChunk()
{
    if (!kPages)
        return ::operator new(kChunk, std::align_val_t { 64 });
    void* pages = platform::allocatePages(kChunk);
    if (!pages)
        throw std::bad_alloc();
    platform::prepareLargeBlock(pages, kChunk);
    return pages;
}

void releaseChunk(void* pages) noexcept
{
    if (!kPages)
        ::operator delete(pages, std::align_val_t { 64 });
    else
        platform::releasePages(pages, kChunk);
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
        releaseChunk(chunk.pages);
}

void Arena::rewind() noexcept
{
    releaseLarge();
    held_.clear();
    current_ = 0;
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
        chunks_.push_back({ newChunk(), kChunk });
    }
    const Chunk& chunk = chunks_[current_++];
    next_ = reinterpret_cast<std::uintptr_t>(chunk.pages);
    end_ = next_ + chunk.bytes;
    return take(bytes, alignment);
}

std::shared_ptr<Arena> Arena::acquire()
{
    Arena* arena = spares().take();
    if (!arena)
        arena = new Arena;
    return std::shared_ptr<Arena>(arena, [](Arena* released) { spares().give(released); });
}

} // namespace NR2003
