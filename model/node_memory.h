// Memory for the nodes and bodies that a load creates.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace NR2003 {

namespace nodeMemory {

// A load creates millions of small objects. They are carved one after another
// from blocks of one huge page each, mapped in full when taken, instead of
// growing the heap a small page at a time, which costs a fault per page and
// on virtual machines far more than the objects themselves. A block goes back
// to the system when the last object carved from it is released, on any
// thread. Objects too large for a block, and every object under
// AddressSanitizer, which must see each one, come from the heap.
void* allocate(std::size_t bytes, std::size_t alignment);
void deallocate(void* object, std::size_t bytes) noexcept;

} // namespace nodeMemory

template <class T>
class NodeAllocator {
public:
    using value_type = T;

    NodeAllocator() = default;
    template <class U>
    NodeAllocator(const NodeAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(nodeMemory::allocate(n * sizeof(T), alignof(T)));
    }

    void deallocate(T* p, std::size_t n) noexcept { nodeMemory::deallocate(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const NodeAllocator<U>&) const noexcept
    {
        return true;
    }
};

// std::make_shared for the nodes, payloads and bodies of a graph.
template <class T, class... Args>
std::shared_ptr<T> makeNode(Args&&... args)
{
    return std::allocate_shared<T>(NodeAllocator<T>(), std::forward<Args>(args)...);
}

} // namespace NR2003
