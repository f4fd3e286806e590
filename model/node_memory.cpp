#include "model/node_memory.h"

#include "platform/platform.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace NR2003 {

namespace nodeMemory {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool useBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool useBlocks = false;
#else
constexpr bool useBlocks = true;
#endif
#else
constexpr bool useBlocks = true;
#endif

// Aligned to its size, so that an object finds its block's header by
// rounding its address down.
constexpr std::uintptr_t blockSize = std::uintptr_t { 1 } << 21;
// Larger objects come from the heap: a block holds many of the largest.
constexpr std::size_t largest = blockSize / 64;

// While a thread carves from a block, the block's count holds a large credit
// less the objects released so far, so that carving needs no atomic
// operation; when the thread moves on, it takes back the credit less the
// objects it carved, and the count is the number of objects still alive.
constexpr std::size_t credit = std::size_t { 1 } << (8 * sizeof(std::size_t) - 2);

// The start of every block.
struct alignas(64) Header {
    std::atomic<std::size_t> live { credit };
};

Header* headerOf(void* object)
{
    return reinterpret_cast<Header*>(reinterpret_cast<std::uintptr_t>(object) & ~(blockSize - 1));
}

// Released blocks kept for the next ones taken, up to a few, so that a tool
// loading file after file does not map and clear them again each time.
class Spares {
public:
    void* take()
    {
        std::lock_guard lock(mutex_);
        if (blocks_.empty())
            return nullptr;
        void* block = blocks_.back();
        blocks_.pop_back();
        return block;
    }

    void give(void* block) noexcept
    {
        {
            std::lock_guard lock(mutex_);
            if (blocks_.size() < blocks_.capacity()) {
                blocks_.push_back(block);
                return;
            }
        }
        platform::releasePages(block, blockSize);
    }

    Spares() { blocks_.reserve(8); }

private:
    std::mutex mutex_;
    std::vector<void*> blocks_;
};

// Never destroyed: objects may be released while the program exits.
Spares& spares()
{
    static Spares* const instance = new Spares;
    return *instance;
}

void* mapBlock()
{
    if (void* block = spares().take())
        return block;
    void* block = platform::allocatePages(blockSize);
    if (!block)
        throw std::bad_alloc();
    platform::prepareLargeBlock(block, blockSize);
    return block;
}

void drop(Header* header, std::size_t count) noexcept
{
    if (header->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
        header->~Header();
        spares().give(header);
    }
}

// The block this thread carves from, the free part of it and how many objects
// it has carved from it.
struct Cursor {
    Header* block = nullptr;
    std::uintptr_t next = 0;
    std::uintptr_t end = 0;
    std::size_t carved = 0;

    Cursor() = default;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    ~Cursor() { leave(); }

    void leave() noexcept
    {
        if (block)
            drop(block, credit - carved);
        block = nullptr;
    }
};

thread_local Cursor cursor;

} // namespace

void* allocate(std::size_t bytes, std::size_t alignment)
{
    if (!useBlocks || bytes > largest)
        return ::operator new(bytes);
    Cursor& at = cursor;
    at.next = (at.next + alignment - 1) & ~(alignment - 1);
    if (at.end < at.next || at.end - at.next < bytes) {
        void* fresh = mapBlock();
        at.leave();
        at.block = new (fresh) Header;
        at.next = reinterpret_cast<std::uintptr_t>(fresh) + sizeof(Header);
        at.end = reinterpret_cast<std::uintptr_t>(fresh) + blockSize;
        at.carved = 0;
    }
    ++at.carved;
    void* object = reinterpret_cast<void*>(at.next);
    at.next += bytes;
    return object;
}

void deallocate(void* object, std::size_t bytes) noexcept
{
    if (!useBlocks || bytes > largest) {
        ::operator delete(object);
        return;
    }
    drop(headerOf(object), 1);
}

} // namespace nodeMemory

} // namespace NR2003
