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
#include <span>
#include <vector>

#include "model/byte_stream.h"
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
public:
    Values() = default;
    Values(std::initializer_list<T> values)
        : values_(values)
    {
    }
    Values(std::vector<T> values)
        : values_(std::move(values))
    {
    }
    // `count` values at `offset` in `file`, read when first used.
    Values(std::shared_ptr<platform::InputFile> file, std::uint64_t offset, std::size_t count)
        : inFile_(std::make_shared<InFile>(std::move(file), offset, count))
    {
    }

    std::size_t size() const { return inFile_ ? inFile_->count : values_.size(); }
    bool empty() const { return size() == 0; }
    void clear()
    {
        inFile_.reset();
        values_.clear();
    }

    // The values, read from the file first when they are still there.
    std::span<const T> span() const { return inFile_ ? std::span<const T>(inFile_->values()) : std::span<const T>(values_); }
    const T* begin() const { return span().data(); }
    const T* end() const { return begin() + size(); }
    const T& operator[](std::size_t i) const { return span()[i]; }

    // Appends the values to `out` as they are in the file.
    void writeTo(ByteWriter& out) const
    {
        if (inFile_ && !inFile_->loaded())
            out.fill(inFile_->count * sizeof(T), [&](std::uint8_t* into) { inFile_->read(into); });
        else
            out.bytes(std::span(reinterpret_cast<const std::uint8_t*>(begin()), size() * sizeof(T)));
    }

    friend bool operator==(const Values& a, const Values& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    // Shared by copies, so that the file is read once for all of them.
    struct InFile {
        InFile(std::shared_ptr<platform::InputFile> file_, std::uint64_t offset_, std::size_t count_)
            : file(std::move(file_))
            , offset(offset_)
            , count(count_)
        {
        }

        const std::vector<T>& values()
        {
            std::call_once(once, [&] {
                std::vector<T> fresh(count);
                read(reinterpret_cast<std::uint8_t*>(fresh.data()));
                cache = std::move(fresh);
                done.store(true, std::memory_order_release);
            });
            return cache;
        }

        bool loaded() const { return done.load(std::memory_order_acquire); }

        void read(std::uint8_t* into) const { readUnchanged(*file, offset, into, count * sizeof(T)); }

        std::shared_ptr<platform::InputFile> file;
        std::uint64_t offset;
        std::size_t count;
        std::once_flag once;
        std::atomic<bool> done { false };
        std::vector<T> cache;
    };

    std::vector<T> values_;
    std::shared_ptr<InFile> inFile_;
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
    return Values<T>(in.readVector<T>(count));
}

} // namespace NR2003
