// The memory of one graph: everything a load creates, released in one step.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace NR2003 {

// Where a graph's lists and names get their memory. The shape of
// MemoryResource, which the browser build's libc++ lacks.
class MemoryResource {
public:
    virtual ~MemoryResource() = default;
    void* allocate(std::size_t bytes, std::size_t alignment) { return do_allocate(bytes, alignment); }
    void deallocate(void* p, std::size_t bytes, std::size_t alignment) { do_deallocate(p, bytes, alignment); }

private:
    virtual void* do_allocate(std::size_t bytes, std::size_t alignment) = 0;
    virtual void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) = 0;
};

// The heap, for lists and names made outside any graph.
MemoryResource* heapMemory() noexcept;

// A load creates millions of small records: nodes, objects, bodies, names and
// short lists. They are carved one after another from large chunks of pages,
// never released one by one; the whole arena is released, or rewound for the
// next file, in one step. Nothing carved from it may own anything outside
// it, as no destructor runs. One thread carves at a time.
class Arena final : public MemoryResource {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() override;

    void* take(std::size_t bytes, std::size_t alignment)
    {
        const std::uintptr_t at = (next_ + alignment - 1) & ~(alignment - 1);
        // An exact fit takes a new chunk too, so that no request, however
        // small, gets the address just past the end.
        if (at < next_ || end_ < at || end_ - at <= bytes)
            return grow(bytes, alignment);
        next_ = at + bytes;
        return reinterpret_cast<void*>(at);
    }

    template <class T, class... Args>
    T* make(Args&&... args)
    {
        return new (take(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    }

    // Keeps `owner` alive as long as what is carved here: the file that a
    // graph's large arrays were left in.
    void hold(std::shared_ptr<const void> owner) { held_.push_back(std::move(owner)); }

    // Forgets everything carved so far and keeps the pages already touched
    // for what comes next.
    void rewind() noexcept;

    // An empty arena, ready for a graph: one kept from a graph released
    // before when there is one, so that a tool loading file after file (a
    // check worker, a track's track objects) reuses pages it has touched.
    // The arena goes back to the spares when its last owner lets go.
    static std::shared_ptr<Arena> acquire();

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override { return take(bytes, alignment); }
    void do_deallocate(void*, std::size_t, std::size_t) override {}

    void* grow(std::size_t bytes, std::size_t alignment);
    void releaseLarge() noexcept;

    struct Chunk {
        void* pages;
        std::size_t bytes;
    };
    // Chunks of pages, in the order they were taken; the ones past `current_`
    // are kept from before a rewind.
    std::vector<Chunk> chunks_;
    std::size_t current_ = 0;
    // Requests too large to share a chunk, each from the heap.
    std::vector<void*> large_;
    std::vector<std::shared_ptr<const void>> held_;
    std::uintptr_t next_ = 0;
    std::uintptr_t end_ = 0;
};

// Makes a T in `memory`, for good: what a graph's memory holds is never
// destroyed one by one.
template <class T, class... Args>
T* makeIn(MemoryResource* memory, Args&&... args)
{
    return new (memory->allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
}

// The allocator of the lists and names a graph holds. Made with an arena it
// carves from it and frees nothing; made by default it uses the heap. A copy
// of a list or name is made on the heap, so that it may outlive the graph.
template <class T>
class ArenaAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;
    using is_always_equal = std::false_type;

    ArenaAllocator() noexcept = default;
    ArenaAllocator(MemoryResource* memory) noexcept
        : memory_(memory)
    {
    }
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) noexcept
        : memory_(other.memory())
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(memory_->allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { memory_->deallocate(p, n * sizeof(T), alignof(T)); }

    ArenaAllocator select_on_container_copy_construction() const noexcept { return {}; }
    MemoryResource* memory() const noexcept { return memory_; }

    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const noexcept
    {
        return memory_ == other.memory();
    }

private:
    MemoryResource* memory_ = heapMemory();
};

// A list held by a graph.
template <class T>
using List = std::vector<T, ArenaAllocator<T>>;

template <class T>
bool operator==(const List<T>& list, const std::vector<T>& other)
{
    return std::equal(list.begin(), list.end(), other.begin(), other.end());
}

// A name held by a graph: its bytes, zero-terminated, in the graph's memory.
// Reads as a string_view; a std::string, which allocates, only when asked
// for (str(), or an explicit conversion).
class Text {
public:
    Text() = default;
    // A copy of `text` in `memory`.
    Text(std::string_view text, MemoryResource* memory)
    {
        char* into = static_cast<char*>(memory->allocate(text.size() + 1, 1));
        std::char_traits<char>::copy(into, text.data(), text.size());
        into[text.size()] = '\0';
        data_ = into;
        size_ = text.size();
    }
    // Takes `size` bytes at `data`, followed by a zero byte, as they are.
    static Text adopt(const char* data, std::size_t size)
    {
        Text text;
        text.data_ = data;
        text.size_ = size;
        return text;
    }

    const char* data() const noexcept { return data_; }
    const char* c_str() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const char* begin() const noexcept { return data_; }
    const char* end() const noexcept { return data_ + size_; }
    std::string_view view() const noexcept { return { data_, size_ }; }
    std::string str() const { return std::string(view()); }
    void clear() noexcept { *this = Text(); }

    operator std::string_view() const noexcept { return view(); }
    explicit operator std::string() const { return str(); }

    friend bool operator==(const Text& a, const Text& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const char* b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator<(const Text& a, const Text& b) noexcept { return a.view() < b.view(); }

private:
    const char* data_ = "";
    std::size_t size_ = 0;
};

inline std::string& operator+=(std::string& a, const Text& b)
{
    return a.append(b.view());
}

template <class Stream>
    requires requires(Stream& out, std::string_view text) { out << text; }
Stream& operator<<(Stream& out, const Text& text)
{
    return out << text.view();
}

} // namespace NR2003
