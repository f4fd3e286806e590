// The little-endian byte reader and writer under every scene-graph body, and
// the one error type that every failed check raises.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/arena.h"

namespace platform {
class InputFile;
class OutputFile;
}

// Arrays of numbers are copied between the file and memory as they are.
static_assert(std::endian::native == std::endian::little, "scene-graph files are little-endian");

namespace NR2003 {

class HelperThread;

// A scene-graph file broke a rule of its format. The message is a fixed
// sentence and nothing else.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// std::bit_cast, which not every standard library of the supported builds has.
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>)
To bitCast(const From& from) noexcept
{
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}

// Prepares a large block of memory about to be written in full (huge pages,
// mapped in one step where the system can); smaller blocks are left alone.
void prepareLargeBlock(void* data, std::size_t bytes) noexcept;

// The single place where a failed format check turns into an error.
inline void check(bool ok, const char* message)
{
    if (!ok)
        throw FormatError(message);
}

// Supplies the bytes of a file in blocks.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to `size` bytes into `into`; returns how many, 0 only at the
    // end of the input or on a read error.
    virtual std::size_t readSome(std::uint8_t* into, std::size_t size) = 0;
    // Moves on to `offset` without reading what lies before it, when the
    // source can; false when it cannot, and the bytes are read and dropped.
    virtual bool seek(std::uint64_t /*offset*/) { return false; }
};

// Copies an array of byte blocks kept verbatim out of the bytes at `at`, or
// into them; returns the end of what was copied. For fields read or written
// as one block.
template <std::size_t N, std::size_t M>
const std::uint8_t* copyBlocks(const std::uint8_t* at, std::array<std::array<std::uint8_t, N>, M>& into)
{
    for (auto& block : into) {
        std::memcpy(block.data(), at, N);
        at += N;
    }
    return at;
}

template <std::size_t N, std::size_t M>
std::uint8_t* copyBlocks(const std::array<std::array<std::uint8_t, N>, M>& from, std::uint8_t* at)
{
    for (const auto& block : from) {
        std::memcpy(at, block.data(), N);
        at += N;
    }
    return at;
}

// A bounds-checked reader of little-endian fields, over bytes held in memory
// or streamed from a source in large blocks. A read that needs more bytes than
// are left throws "Unexpected end of file." and consumes nothing; the failed
// field is then said to start at the end of the file.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes);
    // Large enough that a file costs few reads, small enough that a streamed
    // load holds little more than what it keeps.
    static constexpr std::size_t defaultBlockSize = std::size_t { 256 } << 10;

    // Streams `size` bytes from `source`, one block at a time.
    ByteReader(ByteSource& source, std::uint64_t size, std::size_t blockSize = defaultBlockSize);

    ~ByteReader();
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    std::uint8_t u8()
    {
        const std::uint8_t* p = take(1);
        return p[0];
    }

    // One load each: the host is little-endian, as the files are.
    std::uint32_t u32()
    {
        std::uint32_t value;
        std::memcpy(&value, take(4), 4);
        return value;
    }

    std::uint64_t u64()
    {
        std::uint64_t value;
        std::memcpy(&value, take(8), 8);
        return value;
    }

    float f32() { return bitCast<float>(u32()); }
    double f64() { return bitCast<double>(u64()); }

    // A fixed-size block kept verbatim.
    template <std::size_t N>
    std::array<std::uint8_t, N> block()
    {
        std::array<std::uint8_t, N> out;
        // Most blocks are at hand: copied here, without a call.
        if (N <= static_cast<std::size_t>(end_ - cur_)) {
            fieldStart_ = offset();
            std::memcpy(out.data(), cur_, N);
            cur_ += N;
        } else {
            read(out);
        }
        return out;
    }

    // Calls `copy(bytes)` on the next N bytes, for a block of fields read at
    // once and copied piecewise to where they are kept: straight from the
    // buffer when they are at hand, otherwise from a copy.
    template <std::size_t N, class Copy>
    void readBlock(Copy copy)
    {
        if (N <= static_cast<std::size_t>(end_ - cur_)) {
            fieldStart_ = offset();
            const std::uint8_t* at = cur_;
            cur_ += N;
            copy(at);
        } else {
            std::array<std::uint8_t, N> bytes;
            read(bytes);
            copy(bytes.data());
        }
    }

    // Skips the zero 4-byte words at hand, up to `most`, and says how many:
    // a run of empty fields costs one scan instead of a read each. Words past
    // the bytes at hand are left to the fields' own reads.
    std::size_t skipZeroWords(std::size_t most)
    {
        const std::size_t last = std::min(most, static_cast<std::size_t>(end_ - cur_) / 4);
        std::size_t count = 0;
        for (std::uint32_t word; count < last; ++count) {
            std::memcpy(&word, cur_ + 4 * count, 4);
            if (word != 0)
                break;
        }
        if (count != 0) {
            cur_ += 4 * count;
            fieldStart_ = offset() - 4;
        }
        return count;
    }

    // Fills `into` with the next `into.size()` bytes.
    void read(std::span<std::uint8_t> into);

    // Fills `into` with little-endian 4-byte or 8-byte values.
    template <class T, std::size_t Extent>
        requires(std::is_arithmetic_v<T> && (sizeof(T) == 4 || sizeof(T) == 8))
    void readArray(std::span<T, Extent> into)
    {
        const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(into.data()), into.size_bytes());
        // Most arrays are a few values at hand: copied here, without a call.
        if (bytes.size() <= static_cast<std::size_t>(end_ - cur_)) {
            fieldStart_ = offset();
            std::memcpy(bytes.data(), cur_, bytes.size());
            cur_ += bytes.size();
            return;
        }
        read(bytes);
    }

    // The next `count` values or records, stored in the file as they are held
    // in memory, in a new vector. Nothing is allocated when the bytes left
    // cannot hold them. The vector is filled from the bytes as they arrive,
    // without first being cleared.
    template <class T>
        requires std::is_trivially_copyable_v<T>
    List<T> readVector(std::size_t count)
    {
        const std::uint64_t start = offset();
        fieldStart_ = start;
        if (count > remaining() / sizeof(T))
            throwEndOfFile();
        List<T> values(memory());
        values.reserve(count);
        prepareLargeBlock(values.data(), count * sizeof(T));
        while (values.size() < count) {
            const std::size_t whole = static_cast<std::size_t>(end_ - cur_) / sizeof(T);
            if (whole == 0) {
                // A value that runs past the bytes at hand.
                T value;
                read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&value), sizeof(T)));
                values.push_back(value);
                continue;
            }
            const std::size_t n = std::min(count - values.size(), whole);
            values.insert(values.end(), Unaligned<T>(cur_), Unaligned<T>(cur_ + n * sizeof(T)));
            cur_ += n * sizeof(T);
        }
        fieldStart_ = start;
        return values;
    }

    // Hands the next `count` values of `width` bytes to `visit(bytes, n)`, a
    // run of n whole values at a time, straight from the bytes at hand,
    // without keeping them: a look at values that stay in the file costs the
    // one read of their bytes. The bytes left must hold them.
    template <class Visit>
    void scan(std::uint64_t count, std::size_t width, Visit visit)
    {
        const std::uint64_t start = offset();
        need(count * width);
        while (count > 0) {
            const std::size_t whole = static_cast<std::size_t>(end_ - cur_) / width;
            if (whole == 0) {
                // A value that runs past the bytes at hand, or none at hand.
                std::uint8_t value[8];
                read(std::span<std::uint8_t>(value, width));
                visit(static_cast<const std::uint8_t*>(value), std::size_t { 1 });
                --count;
                continue;
            }
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, whole));
            visit(cur_, n);
            cur_ += n * width;
            count -= n;
        }
        fieldStart_ = start;
    }

    // A name block of `length` bytes: the text before its first zero byte, or
    // the whole block when it holds none. Nothing past the block is read.
    Text text(std::uint32_t length)
    {
        // Most object names are empty: those take no memory, and no call.
        if (length != 0 && length <= static_cast<std::size_t>(end_ - cur_) && *cur_ == 0) {
            fieldStart_ = offset();
            cur_ += length;
            return Text();
        }
        return storedText(length);
    }

    // Where what is read is kept: the memory of the graph being loaded.
    // A reader used outside a load keeps what it reads itself.
    MemoryResource* memory()
    {
        if (!memory_) {
            own_ = std::make_unique<Arena>();
            memory_ = own_.get();
        }
        return memory_;
    }
    void keepIn(MemoryResource* memory) { memory_ = memory; }

    // Moves past `length` bytes without keeping them; a short skip within
    // the bytes at hand costs no call.
    void skip(std::uint64_t length)
    {
        if (length <= static_cast<std::uint64_t>(end_ - cur_)) {
            fieldStart_ = offset();
            cur_ += length;
        } else {
            skipFar(length);
        }
    }

    // Fails with "Unexpected end of file." unless `bytes` are left: for a
    // field whose size is known before the reads that will consume it.
    void need(std::uint64_t bytes)
    {
        if (bytes > remaining())
            throwEndOfFile();
    }

    // The file the bytes come from, when large arrays may be left in it
    // (see Values); empty otherwise.
    const std::shared_ptr<platform::InputFile>& file() const { return file_; }
    void leaveLargeArraysIn(std::shared_ptr<platform::InputFile> file) { file_ = std::move(file); }

    std::uint64_t size() const { return size_; }
    std::uint64_t offset() const { return windowOffset_ + static_cast<std::uint64_t>(cur_ - window_); }
    std::uint64_t remaining() const { return size_ - offset(); }
    // Where the field read last began: the place a failed check points at,
    // and after a read past the end, the end of the file.
    std::uint64_t fieldStart() const { return fieldStart_; }
    // Makes a field that spans several reads, such as a whole node reference,
    // the one a failed check points at.
    void markField(std::uint64_t start) { fieldStart_ = start; }

private:
    // Walks values of type T stored at any alignment, reading each as it is met.
    template <class T>
    class Unaligned {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T;

        explicit Unaligned(const std::uint8_t* at)
            : at_(at)
        {
        }
        T operator*() const
        {
            T value;
            std::memcpy(&value, at_, sizeof(T));
            return value;
        }
        T operator[](difference_type i) const { return *(*this + i); }
        Unaligned& operator++()
        {
            at_ += sizeof(T);
            return *this;
        }
        Unaligned operator++(int)
        {
            Unaligned before = *this;
            ++*this;
            return before;
        }
        Unaligned& operator--()
        {
            at_ -= sizeof(T);
            return *this;
        }
        Unaligned operator--(int)
        {
            Unaligned before = *this;
            --*this;
            return before;
        }
        Unaligned& operator+=(difference_type n)
        {
            at_ += n * static_cast<difference_type>(sizeof(T));
            return *this;
        }
        Unaligned& operator-=(difference_type n) { return *this += -n; }
        friend Unaligned operator+(Unaligned it, difference_type n) { return it += n; }
        friend Unaligned operator+(difference_type n, Unaligned it) { return it += n; }
        friend Unaligned operator-(Unaligned it, difference_type n) { return it -= n; }
        friend difference_type operator-(Unaligned a, Unaligned b)
        {
            return (a.at_ - b.at_) / static_cast<difference_type>(sizeof(T));
        }
        friend bool operator==(Unaligned a, Unaligned b) { return a.at_ == b.at_; }
        friend auto operator<=>(Unaligned a, Unaligned b) { return a.at_ <=> b.at_; }

    private:
        const std::uint8_t* at_;
    };

    const std::uint8_t* take(std::size_t n)
    {
        fieldStart_ = offset();
        if (static_cast<std::size_t>(end_ - cur_) < n)
            refill(n);
        const std::uint8_t* p = cur_;
        cur_ += n;
        return p;
    }

    // Makes at least `n` bytes available at cur_; n is the width of a number.
    void refill(std::size_t n);
    // The same for a reader that reads ahead.
    void refillAhead(std::size_t n);
    // Starts reading the block after the window into the spare half.
    void readAhead();
    // Waits for the block read ahead; the bytes it holds.
    std::size_t takeReadAhead();
    // Moves the window to the `got` bytes read into the spare half, the
    // window's last `kept` unread bytes before them.
    void enterSpare(std::size_t got, std::size_t kept);

    // A name that is not empty, or not at hand.
    Text storedText(std::uint32_t length);
    // A skip past the bytes at hand: seeks where the source can.
    void skipFar(std::uint64_t length);

    [[noreturn]] void throwEndOfFile();

    const std::uint8_t* window_ = nullptr;
    const std::uint8_t* cur_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    std::uint64_t windowOffset_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t fieldStart_ = 0;
    ByteSource* source_ = nullptr;
    std::vector<std::uint8_t> buffer_;
    std::shared_ptr<platform::InputFile> file_;
    MemoryResource* memory_ = nullptr;
    std::unique_ptr<Arena> own_;

    // A large streamed file is read a block ahead, on a helper thread (see
    // the constructor): its buffer holds two halves, the window's and the
    // spare one the next block is read into.
    std::uint8_t* spare_ = nullptr;
    std::size_t blockSize_ = 0;
    std::size_t aheadGot_ = 0;
    // Blocks in a row read ahead and then skipped over.
    int aheadSkipped_ = 0;
    std::unique_ptr<HelperThread> ahead_; // last: it stops before the buffer goes
};

// Appends little-endian fields to a byte string.
class ByteWriter {
public:
    // Makes room for `bytes` in all, mapped at once when that is large.
    void reserve(std::size_t bytes)
    {
        if (bytes <= out_.capacity())
            return;
        out_.reserve(bytes);
        prepareLargeBlock(out_.data() + out_.size(), out_.capacity() - out_.size());
    }

    void u8(std::uint8_t value)
    {
        *room(1) = static_cast<char>(value);
        used_ += 1;
    }

    // One store each: the host is little-endian, as the files are.
    void u32(std::uint32_t value)
    {
        std::memcpy(room(4), &value, 4);
        used_ += 4;
    }

    void u64(std::uint64_t value)
    {
        std::memcpy(room(8), &value, 8);
        used_ += 8;
    }

    void f32(float value) { u32(bitCast<std::uint32_t>(value)); }
    void f64(double value) { u64(bitCast<std::uint64_t>(value)); }

    void bytes(std::span<const std::uint8_t> data) { append(data.data(), data.size()); }

    template <class T, std::size_t Extent>
        requires(std::is_arithmetic_v<T> && (sizeof(T) == 4 || sizeof(T) == 8))
    void array(std::span<const T, Extent> values)
    {
        append(values.data(), values.size_bytes());
    }

    void zeros(std::size_t count)
    {
        std::memset(room(count), 0, count);
        used_ += count;
    }

    // Appends `count` bytes, which are zero until `write` stores others at
    // the pointer it is given: a group of small fields written at once.
    template <class Write>
    void fill(std::size_t count, Write write)
    {
        char* at = room(count);
        std::memset(at, 0, count);
        write(reinterpret_cast<std::uint8_t*>(at));
        used_ += count;
    }

    // A stored string in its shortest form: the length counting one zero
    // byte, the text, the zero byte. An empty text is written as length 1.
    void text(std::string_view value)
    {
        u32(static_cast<std::uint32_t>(value.size() + 1));
        char* at = room(value.size() + 1);
        if (!value.empty())
            std::memcpy(at, value.data(), value.size());
        at[value.size()] = '\0';
        used_ += value.size() + 1;
    }

    // A part of the output that a loaded graph left in its file: `size`
    // bytes at `offset` of `file`, which go at position `at` of data().
    struct Copy {
        std::size_t at;
        platform::InputFile* file;
        std::uint64_t offset;
        std::size_t size;
    };
    // For an output written out to a file: the arrays that a graph left in
    // the file it was loaded from are noted rather than read into memory,
    // and copied from there as the output is written (SceneGraph::save).
    void copyLater() { copyLater_ = true; }
    // Appends `size` bytes at `offset` of `file`: noted when copying later,
    // otherwise stored now by `read`, which is given where they go.
    template <class Read>
    void copy(platform::InputFile& file, std::uint64_t offset, std::size_t size, Read read)
    {
        if (copyLater_) {
            copies_.push_back({ used_, &file, offset, size });
            return;
        }
        // `read` stores every byte: nothing to zero first.
        read(reinterpret_cast<std::uint8_t*>(room(size)));
        used_ += size;
    }
    // The parts noted, in output order.
    const std::vector<Copy>& copies() const { return copies_; }
    // Forgets what is held and noted, once it has been written out; the
    // memory it was held in is kept for what comes next.
    void clear()
    {
        used_ = 0;
        copies_.clear();
    }
    // Swaps what the two writers hold and have noted, and the memory they
    // hold it in; how each one copies stays its own.
    void swapHeld(ByteWriter& other) noexcept
    {
        out_.swap(other.out_);
        std::swap(used_, other.used_);
        copies_.swap(other.copies_);
    }

    std::string_view data() const { return { out_.data(), used_ }; }
    std::string take()
    {
        out_.resize(used_);
        used_ = 0;
        std::string taken = std::move(out_);
        out_.clear();
        return taken;
    }

private:
    // Where the next `count` bytes go: the string's bytes past the ones
    // written are room made beforehand, so that a small field is one store.
    char* room(std::size_t count)
    {
        if (out_.size() - used_ < count)
            grow(count);
        return out_.data() + used_;
    }
    void grow(std::size_t count);

    void append(const void* data, std::size_t count)
    {
        if (count == 0)
            return;
        std::memcpy(room(count), data, count);
        used_ += count;
    }

    std::string out_; // the bytes written, then room for more
    std::size_t used_ = 0; // how many of out_'s bytes are written
    bool copyLater_ = false;
    std::vector<Copy> copies_;
};

} // namespace NR2003
