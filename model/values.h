// Arrays of numbers or records kept verbatim: in memory, or, when large, as
// their place in the file they were loaded from, read only when used.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <span>
#include <vector>

#include "model/byte_stream.h"
#include "model/node_memory.h"
#include "platform/platform.h"

namespace NR2003 {

// Fills `into` with `size` bytes at `offset` of `file`, which must be
// unchanged since it was opened, before and after the read; throws
// FormatError otherwise.
void readUnchanged(platform::InputFile& file, std::uint64_t offset, std::uint8_t* into, std::size_t size);

// Nothing in a load reads the values of a large array, so the load leaves
// them in the file: a plain load then costs less than reading the file, and
// holds no copy of them. They are read when first used, or copied straight
// from the file into a file being written. The file stays open while such an
// array lives. Should it have changed since it was opened, the use fails with
// a FormatError instead of giving other values than those loaded.
template <class T>
class Values {
    static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 4 || sizeof(T) == 8));

public:
    Values() = default;
    Values(std::initializer_list<T> values)
        : Values(std::span<const T>(values.begin(), values.size()))
    {
    }
    Values(const std::vector<T>& values)
        : Values(std::span<const T>(values))
    {
    }
    explicit Values(std::span<const T> values)
    {
        if (values.empty())
            return;
        header_ = make(values.size());
        std::memcpy(header_->inlineValues(), values.data(), values.size_bytes());
    }
    // `count` values at `offset` in `file`, read when first used.
    Values(std::shared_ptr<platform::InputFile> file, std::uint64_t offset, std::size_t count)
    {
        if (count == 0)
            return;
        header_ = make(0);
        header_->count = count;
        header_->inFile = new InFile(std::move(file), offset);
    }
    // The next `count` values of `in`, read now; the bytes left must hold them.
    static Values read(ByteReader& in, std::size_t count)
    {
        in.need(std::uint64_t { count } * sizeof(T));
        Values values;
        if (count == 0)
            return values;
        values.header_ = make(count);
        T* into = values.header_->inlineValues();
        platform::prepareLargeBlock(into, count * sizeof(T));
        in.readArray(std::span<T>(into, count));
        return values;
    }

    Values(const Values& other) noexcept
        : header_(other.header_)
    {
        if (header_)
            header_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Values(Values&& other) noexcept
        : header_(std::exchange(other.header_, nullptr))
    {
    }
    Values& operator=(Values other) noexcept
    {
        std::swap(header_, other.header_);
        return *this;
    }
    ~Values() { release(); }

    std::size_t size() const { return header_ ? header_->count : 0; }
    bool empty() const { return size() == 0; }
    void clear() { Values().swapWith(*this); }

    // The values, read from the file first when they are still there.
    std::span<const T> span() const
    {
        if (!header_)
            return {};
        if (header_->inFile)
            return header_->inFile->values(header_->count);
        return { header_->inlineValues(), header_->count };
    }
    const T* begin() const { return span().data(); }
    const T* end() const { return begin() + size(); }
    const T& operator[](std::size_t i) const { return span()[i]; }

    // Appends the values to `out` as they are in the file.
    void writeTo(ByteWriter& out) const
    {
        if (header_ && header_->inFile && !header_->inFile->loaded()) {
            out.fill(size() * sizeof(T), [&](std::uint8_t* into) { header_->inFile->read(into, size() * sizeof(T)); });
            return;
        }
        const std::span<const T> values = span();
        out.bytes(std::span(reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()));
    }

    friend bool operator==(const Values& a, const Values& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    struct InFile {
        InFile(std::shared_ptr<platform::InputFile> file_, std::uint64_t offset_)
            : file(std::move(file_))
            , offset(offset_)
        {
        }

        std::shared_ptr<platform::InputFile> file;
        std::uint64_t offset;
        std::once_flag once;
        std::atomic<bool> done { false };
        std::vector<T> cache;

        std::span<const T> values(std::size_t count)
        {
            std::call_once(once, [&] {
                std::vector<T> fresh(count);
                read(reinterpret_cast<std::uint8_t*>(fresh.data()), count * sizeof(T));
                cache = std::move(fresh);
                done.store(true, std::memory_order_release);
            });
            return cache;
        }
        bool loaded() const { return done.load(std::memory_order_acquire); }
        void read(std::uint8_t* into, std::size_t bytes) const { readUnchanged(*file, offset, into, bytes); }
    };

    // One allocation from the node memory per array held in memory: the
    // count, shared by copies, then the values.
    struct alignas(8) Header {
        std::atomic<std::size_t> refs { 1 };
        std::size_t count = 0;
        std::size_t bytes = 0;
        InFile* inFile = nullptr;

        T* inlineValues() { return reinterpret_cast<T*>(this + 1); }
    };

    static Header* make(std::size_t count)
    {
        const std::size_t bytes = sizeof(Header) + count * sizeof(T);
        auto* header = new (nodeMemory::allocate(bytes, alignof(Header))) Header;
        header->count = count;
        header->bytes = bytes;
        return header;
    }

    void release() noexcept
    {
        if (header_ && header_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete header_->inFile;
            const std::size_t bytes = header_->bytes;
            header_->~Header();
            nodeMemory::deallocate(header_, bytes);
        }
        header_ = nullptr;
    }

    void swapWith(Values& other) noexcept { std::swap(header_, other.header_); }

    // Null for an empty array: an empty channel costs one pointer.
    Header* header_ = nullptr;
};

// The next `count` values. From a file, a large array is left there and
// skipped; the bytes left must hold it, as for any read.
template <class T>
Values<T> readValues(ByteReader& in, std::size_t count)
{
    // Below this, reading the values costs little more than noting their place.
    constexpr std::size_t kLeftInFile = std::size_t { 64 } << 10;
    if (in.file() && count >= kLeftInFile / sizeof(T)) {
        in.need(std::uint64_t { count } * sizeof(T));
        const std::uint64_t at = in.offset();
        in.skip(std::uint64_t { count } * sizeof(T));
        return Values<T>(in.file(), at, count);
    }
    return Values<T>::read(in, count);
}

} // namespace NR2003
