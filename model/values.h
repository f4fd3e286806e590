// Arrays of numbers or records kept verbatim: in the graph's memory, or, when
// large, as their place in the file they were loaded from.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

#include "model/byte_stream.h"

namespace NR2003 {

// Fills `into` with `size` bytes at `offset` of `file`, which must be
// unchanged since it was opened, before and after the read; throws
// FormatError "The file changed after it was loaded." otherwise.
void readUnchanged(platform::InputFile& file, std::uint64_t offset, std::uint8_t* into, std::size_t size);

// The largest of `count` values stored at `bytes`, at any alignment; 0 for
// none. Written in lanes so that compilers turn it into vector code: large
// index arrays are scanned at the speed of their read.
template <class T>
    requires std::is_integral_v<T>
T largestIn(const std::uint8_t* bytes, std::size_t count)
{
    if (count == 0)
        return T {};
    constexpr std::size_t kLanes = 16 / sizeof(T);
    T first;
    std::memcpy(&first, bytes, sizeof first);
    T a[kLanes];
    T b[kLanes];
    std::fill(std::begin(a), std::end(a), first);
    std::fill(std::begin(b), std::end(b), first);
    std::size_t i = 0;
    for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
        for (std::size_t j = 0; j < kLanes; ++j) {
            T x;
            T y;
            std::memcpy(&x, bytes + (i + j) * sizeof(T), sizeof x);
            std::memcpy(&y, bytes + (i + kLanes + j) * sizeof(T), sizeof y);
            a[j] = a[j] < x ? x : a[j];
            b[j] = b[j] < y ? y : b[j];
        }
    }
    T best = first;
    for (std::size_t j = 0; j < kLanes; ++j) {
        best = best < a[j] ? a[j] : best;
        best = best < b[j] ? b[j] : best;
    }
    for (; i < count; ++i) {
        T value;
        std::memcpy(&value, bytes + i * sizeof(T), sizeof value);
        best = best < value ? value : best;
    }
    return best;
}

// Nothing in a load needs the values of a large array but their largest, so
// the load leaves them in the file: a plain load then costs less than reading
// the file, and holds no copy of them. Only the explicit calls read() and
// writeTo() fetch them, and those fail with a FormatError should the file
// have changed since it was opened; no accessor reads the file. The file
// stays open while the graph lives.
//
// One pointer into the graph's arena, shared by copies, which the arena
// releases with everything else. Before values held in memory sits their
// count (and for whole numbers their largest): 8 bytes, 16 for 8-byte whole
// numbers, as vertex lists hold many short arrays; an array left in the file
// also notes where it is.
template <class T>
class Values {
    static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 4 || sizeof(T) == 8));

public:
    Values() = default;

    // The next `count` values of `in`, read now into the reader's memory; the
    // bytes left must hold them.
    static Values read(ByteReader& in, std::size_t count)
    {
        in.need(std::uint64_t { count } * sizeof(T));
        Values values;
        if (count == 0)
            return values;
        void* at = in.memory()->allocate(sizeof(Header) + count * sizeof(T), alignof(Header));
        values.header_ = new (at) Header { countOf(count), {} };
        T* into = values.header_->inlineValues();
        prepareLargeBlock(into, count * sizeof(T));
        in.readArray(std::span<T>(into, count));
        if constexpr (std::is_integral_v<T>)
            values.header_->largest.value = largestOf(std::span<const T>(into, count));
        return values;
    }

    // The next `count` values of `in`, left in its file: only their largest
    // is read now.
    static Values leaveInFile(ByteReader& in, std::size_t count)
    {
        in.need(std::uint64_t { count } * sizeof(T));
        Values values;
        if (count == 0)
            return values;
        void* at = in.memory()->allocate(sizeof(InFile), alignof(InFile));
        auto* inFile = new (at) InFile { { countOf(count) | kInFile, {} }, in.file().get(), in.offset() };
        values.header_ = &inFile->header;
        if constexpr (std::is_integral_v<T>) {
            // The values are looked at where the reader holds them, never copied.
            T& largest = inFile->header.largest.value;
            largest = std::numeric_limits<T>::lowest();
            in.scan(count, sizeof(T), [&largest](const std::uint8_t* bytes, std::size_t n) {
                largest = std::max(largest, largestIn<T>(bytes, n));
            });
            // A check on the array points at its start, as for one read.
            in.markField(inFile->offset);
        } else {
            in.skip(std::uint64_t { count } * sizeof(T));
        }
        return values;
    }

    std::size_t size() const { return header_ ? static_cast<std::size_t>(header_->count & ~kInFile) : 0; }
    bool empty() const { return size() == 0; }
    void clear() noexcept { header_ = nullptr; }

    // Whether the values are still in the file, to be fetched with read().
    bool inFile() const { return header_ && (header_->count & kInFile) != 0; }
    // The values held in memory; empty while they are in the file.
    std::span<const T> held() const
    {
        if (!header_ || inFile())
            return {};
        return { header_->inlineValues(), size() };
    }
    // The largest value, known without the values themselves (0 when empty);
    // whole numbers only.
    T largest() const
        requires std::is_integral_v<T>
    {
        return header_ ? header_->largest.value : T {};
    }

    // A copy of the values, read from the file when they are there.
    std::vector<T> read() const
    {
        std::vector<T> values(size());
        if (inFile())
            readUnchanged(*where().file, where().offset, reinterpret_cast<std::uint8_t*>(values.data()),
                values.size() * sizeof(T));
        else
            std::copy_n(held().data(), values.size(), values.data());
        return values;
    }

    // Appends the values to `out` as they are in the file (or, when `out`
    // copies later, notes where they are).
    void writeTo(ByteWriter& out) const
    {
        if (inFile()) {
            const std::size_t bytes = size() * sizeof(T);
            out.copy(*where().file, where().offset, bytes,
                [&](std::uint8_t* into) { readUnchanged(*where().file, where().offset, into, bytes); });
            return;
        }
        const std::span<const T> values = held();
        out.bytes(std::span(reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()));
    }

private:
    // The largest value of an array of whole numbers; nothing for others.
    struct NoLargest {
        static constexpr T value {};
    };
    struct Largest {
        T value {};
    };
    // The top bit of the count: the values were left in the file.
    static constexpr std::uint32_t kInFile = std::uint32_t { 1 } << 31;

    // Fewer than 2^31 values: more would take 8 GiB or more in a file
    // whose sizes are 32-bit words, and cannot be held.
    static std::uint32_t countOf(std::size_t count)
    {
        if (count >= kInFile)
            throw std::bad_alloc();
        return static_cast<std::uint32_t>(count);
    }

    struct alignas(8) Header {
        std::uint32_t count = 0;
        [[no_unique_address]] std::conditional_t<std::is_integral_v<T>, Largest, NoLargest> largest;

        T* inlineValues() { return reinterpret_cast<T*>(this + 1); }
    };
    static_assert(sizeof(Header) == (std::is_integral_v<T> && sizeof(T) == 8 ? 16 : 8));

    // The header of values left in the file, and where they are.
    struct InFile {
        Header header;
        platform::InputFile* file = nullptr;
        std::uint64_t offset = 0;
    };
    static_assert(std::is_standard_layout_v<InFile> && offsetof(InFile, header) == 0);

    const InFile& where() const { return *reinterpret_cast<const InFile*>(header_); }

    static T largestOf(std::span<const T> values)
    {
        if constexpr (std::is_integral_v<T>)
            return largestIn<T>(reinterpret_cast<const std::uint8_t*>(values.data()), values.size());
        else
            return T {};
    }

    // Null for an empty array: an empty channel costs one pointer.
    Header* header_ = nullptr;
};

// The next `count` values. From a file, a large array is left there; the
// bytes left must hold it, as for any read.
template <class T>
Values<T> readValues(ByteReader& in, std::size_t count)
{
    // Below this, reading the values costs little more than noting their place.
    constexpr std::size_t kLeftInFile = std::size_t { 64 } << 10;
    if (in.file() && count >= kLeftInFile / sizeof(T))
        return Values<T>::leaveInFile(in, count);
    return Values<T>::read(in, count);
}

} // namespace NR2003
