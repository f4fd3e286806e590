// The memory of one graph: everything a load creates, released in one step.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace NR2003 {

class ByteReader;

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

    // How far past the last request the next lines are asked for.
    static constexpr std::uintptr_t kWriteAhead = 256;

    void* take(std::size_t bytes, std::size_t alignment)
    {
        const std::uintptr_t at = (next_ + alignment - 1) & ~(alignment - 1);
        // An exact fit takes a new chunk too, so that no request, however
        // small, gets the address just past the end.
        if (at < next_ || end_ < at || end_ - at <= bytes)
            return grow(bytes, alignment);
        next_ = at + bytes;
        // The memory a load writes next is fresh, cleared on another core:
        // asked for a few records ahead, it is at hand when the records
        // after these are written.
        __builtin_prefetch(reinterpret_cast<const void*>(next_ + kWriteAhead), 1);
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

    // While a load fills the arena, the reader it reads (null after): its
    // progress tells how much more the load is likely to carve, and so
    // how many chunks are worth making ready beforehand, and how large
    // the last one need be.
    void follow(const ByteReader* in) noexcept { following_ = in; }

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
    // The bytes the load being followed is likely still to carve; none
    // when not following one.
    std::optional<double> likelyStillNeeded() const;

    struct Chunk {
        void* pages;
        std::size_t bytes;
    };
    // Chunks of pages, in the order they were taken; the ones past `current_`
    // are kept from before a rewind.
    std::vector<Chunk> chunks_;
    std::size_t current_ = 0;
    // The bytes of the chunks entered since the last rewind.
    std::size_t entered_ = 0;
    // Requests too large to share a chunk, each from the heap.
    std::vector<void*> large_;
    std::vector<std::shared_ptr<const void>> held_;
    std::uintptr_t next_ = 0;
    std::uintptr_t end_ = 0;
    const ByteReader* following_ = nullptr;
};

// Makes a T in `memory`, for good: what a graph's memory holds is never
// destroyed one by one.
template <class T, class... Args>
T* makeIn(MemoryResource* memory, Args&&... args)
{
    return new (memory->allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
}

// Memory for lists made outside any graph, by hand: never released, and safe
// to use from any thread. A graph's lists take the graph's arena.
MemoryResource* looseMemory() noexcept;

// A list held by a graph: a pointer and a count, its elements in the graph's
// memory. Nothing in an arena is destroyed, so a list holds plain values and
// owns nothing; it is released with its arena. A list made without memory
// takes looseMemory() once it has elements, and so does a copy, so that a
// copy may outlive the graph.
template <class T>
class List {
    static constexpr bool kPlain = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;
    static_assert(kPlain, "a list holds plain values: no destructor runs in an arena");

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    List() = default;
    explicit List(MemoryResource* memory) noexcept
        : memory_(memory)
    {
    }
    List(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    List(const List& other) { assign(other.begin(), other.end()); }
    List(List&& other) noexcept
        : data_(std::exchange(other.data_, nullptr))
        , size_(std::exchange(other.size_, 0))
        , capacity_(std::exchange(other.capacity_, 0))
        , memory_(other.memory_)
    {
    }
    List& operator=(const List& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    List& operator=(List&& other) noexcept
    {
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        memory_ = other.memory_;
        return *this;
    }

    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }
    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + size_; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }
    T& front() noexcept { return data_[0]; }
    const T& front() const noexcept { return data_[0]; }
    T& back() noexcept { return data_[size_ - 1]; }
    const T& back() const noexcept { return data_[size_ - 1]; }

    void reserve(std::size_t count)
    {
        if (count <= capacity_)
            return;
        if (count > kMost || count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        MemoryResource* memory = memory_ ? memory_ : looseMemory();
        T* larger = static_cast<T*>(memory->allocate(count * sizeof(T), alignof(T)));
        if (size_ != 0)
            std::memcpy(static_cast<void*>(larger), data_, size_ * sizeof(T));
        data_ = larger;
        capacity_ = static_cast<std::uint32_t>(count);
    }
    void push_back(const T& value)
    {
        if (size_ == capacity_) {
            const T copy = value; // `value` may lie in the storage that moves
            grow(size_ + 1);
            data_[size_++] = copy;
            return;
        }
        data_[size_++] = value;
    }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        push_back(T { std::forward<Args>(args)... });
        return back();
    }
    void pop_back() noexcept { --size_; }
    void clear() noexcept { size_ = 0; }
    void resize(std::size_t count)
    {
        reserve(count);
        for (std::size_t i = size_; i < count; ++i)
            new (&data_[i]) T {};
        size_ = static_cast<std::uint32_t>(count);
    }
    template <class Iterator>
    void assign(Iterator first, Iterator last)
    {
        clear();
        insert(end(), first, last);
    }
    // Inserts the values of [first, last), which lie outside the list, before `at`.
    template <class Iterator>
    T* insert(const T* at, Iterator first, Iterator last)
    {
        const auto offset = static_cast<std::size_t>(at - data_);
        const auto count = static_cast<std::size_t>(std::distance(first, last));
        if (count == 0)
            return data_ + offset;
        grow(size_ + count);
        T* place = data_ + offset;
        if (offset != size_)
            std::memmove(static_cast<void*>(place + count), place, (size_ - offset) * sizeof(T));
        std::copy(first, last, place);
        size_ = static_cast<std::uint32_t>(size_ + count);
        return place;
    }

    MemoryResource* memory() const noexcept { return memory_; }

    friend bool operator==(const List& a, const List& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr std::size_t kMost = 0xFFFFFFFFu;

    // Room for at least `count`, growing as a vector does.
    void grow(std::size_t count)
    {
        if (count > capacity_)
            reserve(std::max<std::size_t>(count, std::min<std::size_t>(kMost, 2 * std::size_t { capacity_ })));
    }

    T* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
    MemoryResource* memory_ = nullptr;
};

template <class T>
bool operator==(const List<T>& list, const std::vector<T>& other)
{
    return std::equal(list.begin(), list.end(), other.begin(), other.end());
}

// A name held by a graph: its bytes, zero-terminated, in the graph's memory,
// its length in the four bytes before them. One pointer: every object has a
// name, and most are empty, which take no memory at all. Reads as a
// string_view; a std::string, which allocates, only when asked for (str(),
// or an explicit conversion).
class Text {
public:
    Text() = default;
    // A copy of `text` in `memory`.
    Text(std::string_view text, MemoryResource* memory)
    {
        if (text.empty())
            return;
        char* into = room(text.size(), memory);
        std::char_traits<char>::copy(into, text.data(), text.size());
        *this = settled(into, text.size());
    }
    // The bytes that `fill` writes to the `length` it is given, up to the
    // first zero byte among them: how names are read from a file.
    template <class Fill>
    static Text upToZero(std::size_t length, MemoryResource* memory, Fill fill)
    {
        if (length == 0)
            return Text();
        char* into = room(length, memory);
        fill(into);
        return settled(into, std::char_traits<char>::length(into));
    }

    const char* data() const noexcept { return data_; }
    const char* c_str() const noexcept { return data_; }
    std::size_t size() const noexcept
    {
        std::uint32_t size;
        std::memcpy(&size, data_ - sizeof size, sizeof size);
        return size;
    }
    bool empty() const noexcept { return size() == 0; }
    const char* begin() const noexcept { return data_; }
    const char* end() const noexcept { return data_ + size(); }
    std::string_view view() const noexcept { return { data_, size() }; }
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
    // `size` bytes, the zero byte after them and the length word before
    // them, terminated already; the length is written by settled().
    static char* room(std::size_t size, MemoryResource* memory)
    {
        // A file's names are at most 4 GiB long; a longer one cannot be held.
        if (size > std::numeric_limits<std::uint32_t>::max())
            throw std::bad_alloc();
        char* block = static_cast<char*>(memory->allocate(sizeof(std::uint32_t) + size + 1, 1));
        block[sizeof(std::uint32_t) + size] = '\0';
        return block + sizeof(std::uint32_t);
    }
    static Text settled(char* into, std::size_t size)
    {
        const auto length = static_cast<std::uint32_t>(size);
        std::memcpy(into - sizeof length, &length, sizeof length);
        Text text;
        text.data_ = into;
        return text;
    }

    // The empty name: a zero length word, then the zero byte that data_ points at.
    static constexpr char kEmpty[sizeof(std::uint32_t) + 1] {};
    const char* data_ = kEmpty + sizeof(std::uint32_t);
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
