#include "model/byte_stream.h"
#include "model/helper_thread.h"
#include "model/values.h"
#include "platform/platform.h"

#include <algorithm>

namespace NR2003 {

void prepareLargeBlock(void* data, std::size_t bytes) noexcept
{
    platform::prepareLargeBlock(data, bytes);
}

void ByteWriter::grow(std::size_t count)
{
    // Room is made a piece at a time, so that the string's zeroing of it is
    // still in the caches when the fields are stored over it; past its
    // capacity the string doubles that. Room never takes the string past
    // its capacity when the field fits: a writer reserved for its output
    // keeps its one allocation to the last byte.
    constexpr std::size_t kRoomAtOnce = std::size_t { 1 } << 16;
    std::size_t size = used_ + std::max(count, kRoomAtOnce);
    if (used_ + count <= out_.capacity())
        size = std::min(size, out_.capacity());
    out_.resize(size);
}

void ByteReader::throwEndOfFile()
{
    fieldStart_ = size_;
    throw FormatError("Unexpected end of file.");
}

ByteReader::ByteReader(std::span<const std::uint8_t> bytes)
    : window_(bytes.data())
    , cur_(bytes.data())
    , end_(bytes.data() + bytes.size())
    , size_(bytes.size())
{
}

namespace {

// Room before each half of a reader that reads ahead, for the unread bytes
// of the window before (fewer than a number's width) when it moves on.
constexpr std::size_t kGap = 16;

// Files of fewer blocks than this (16 MiB of the default blocks) are read
// without a helper: they gain little, and a check of many files keeps its
// cores busy with files of its own.
constexpr std::uint64_t kLeastBlocksReadAhead = 64;
// Reading ahead stops after this many blocks in a row read ahead in vain,
// skipped over: a file that is mostly large arrays left in it is read
// faster without a thread.
constexpr int kMostSkippedAhead = 4;

// Reads from `source` until `size` bytes are in or the source ends; the
// bytes read.
std::size_t readFully(ByteSource& source, std::uint8_t* into, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const std::size_t part = source.readSome(into + got, size - got);
        if (part == 0)
            break;
        got += part;
    }
    return got;
}

} // namespace

ByteReader::ByteReader(ByteSource& source, std::uint64_t size, std::size_t blockSize)
    : size_(size)
    , source_(&source)
{
    // Every number fits in one block.
    blockSize = std::max<std::size_t>(blockSize, 8);
    // A large file is read a block ahead, on a helper thread, while the
    // parse works through the block before it: the system's copy of the
    // bytes then costs the parse nothing. Without a helper, the file is read
    // in the caller's thread, a block at a time.
    if (size >= kLeastBlocksReadAhead * blockSize && (ahead_ = HelperThread::start(true))) {
        // Two halves of a block each, for 256 KiB more than a reader without
        // a helper holds, on a file of 16 MiB or more. The helper spins
        // between blocks: one woken for each block kept the parse waiting
        // for it more often than not.
        blockSize_ = blockSize;
        buffer_.resize(2 * (kGap + blockSize_));
        spare_ = buffer_.data();
        window_ = cur_ = end_ = buffer_.data() + kGap;
        return;
    }
    buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, blockSize)));
    window_ = cur_ = end_ = buffer_.data();
}

ByteReader::~ByteReader() = default;

void ByteReader::readAhead()
{
    const std::uint64_t next = windowOffset_ + static_cast<std::uint64_t>(end_ - window_);
    if (next >= size_ || aheadSkipped_ >= kMostSkippedAhead)
        return;
    std::uint8_t* const into = spare_ + kGap;
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, size_ - next));
    ahead_->run([this, into, size] { aheadGot_ = readFully(*source_, into, size); });
}

std::size_t ByteReader::takeReadAhead()
{
    ahead_->wait();
    return aheadGot_;
}

void ByteReader::enterSpare(std::size_t got, std::size_t kept)
{
    std::uint8_t* const block = spare_ + kGap;
    const std::uint64_t blockOffset = windowOffset_ + static_cast<std::uint64_t>(end_ - window_);
    std::memcpy(block - kept, end_ - kept, kept);
    // The half the window leaves is the spare one now.
    spare_ = buffer_.data() + (spare_ == buffer_.data() ? kGap + blockSize_ : 0);
    window_ = cur_ = block - kept;
    end_ = block + got;
    windowOffset_ = blockOffset - kept;
}

void ByteReader::refillAhead(std::size_t n)
{
    const auto kept = static_cast<std::size_t>(end_ - cur_);
    std::size_t got = 0;
    if (ahead_->busy()) {
        got = takeReadAhead();
        aheadSkipped_ = 0;
    } else {
        // The first block, or the first after a skip: read here, the next ahead.
        const std::uint64_t next = offset() + kept;
        got = readFully(*source_, spare_ + kGap, static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, size_ - next)));
    }
    enterSpare(got, kept);
    if (static_cast<std::size_t>(end_ - cur_) < n) {
        // The file ended before the size it had when it was opened.
        size_ = offset() + static_cast<std::size_t>(end_ - cur_);
        throwEndOfFile();
    }
    readAhead();
}

void ByteReader::refill(std::size_t n)
{
    if (n > remaining())
        throwEndOfFile();
    if (ahead_) {
        refillAhead(n);
        return;
    }
    // Only a streamed reader gets here with bytes left: move the unread tail to
    // the front of the buffer and top it up.
    const auto kept = static_cast<std::size_t>(end_ - cur_);
    const std::uint64_t consumed = offset();
    std::memmove(buffer_.data(), cur_, kept);
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), kept + remaining()));
    const std::size_t have = kept + readFully(*source_, buffer_.data() + kept, wanted - kept);
    window_ = cur_ = buffer_.data();
    end_ = buffer_.data() + have;
    windowOffset_ = consumed;
    if (have < n) {
        // The file ended before the size it had when it was opened.
        size_ = consumed + have;
        throwEndOfFile();
    }
}

void ByteReader::read(std::span<std::uint8_t> into)
{
    fieldStart_ = offset();
    if (into.size() > remaining())
        throwEndOfFile();
    std::size_t done = std::min(into.size(), static_cast<std::size_t>(end_ - cur_));
    if (done != 0)
        std::memcpy(into.data(), cur_, done);
    cur_ += done;
    if (done == into.size())
        return;
    // Only a streamed reader gets here. A read of a block or more goes from
    // the source straight into its destination: the bytes are copied once.
    // (A reader that reads ahead takes them through its blocks.)
    if (!ahead_ && into.size() - done >= buffer_.size()) {
        done += readFully(*source_, into.data() + done, into.size() - done);
        window_ = cur_ = end_ = buffer_.data();
        windowOffset_ = fieldStart_ + done;
        if (done < into.size()) {
            // The file ended before the size it had when it was opened.
            size_ = windowOffset_;
            throwEndOfFile();
        }
        return;
    }
    while (done < into.size()) {
        refill(1);
        const std::size_t part = std::min(into.size() - done, static_cast<std::size_t>(end_ - cur_));
        std::memcpy(into.data() + done, cur_, part);
        cur_ += part;
        done += part;
    }
}

Text ByteReader::storedText(std::uint32_t length)
{
    need(length);
    if (length != 0 && length <= static_cast<std::size_t>(end_ - cur_)) {
        fieldStart_ = offset();
        const std::uint8_t* from = cur_;
        cur_ += length;
        return Text::upToZero(length, memory(), [&](char* into) { std::memcpy(into, from, length); });
    }
    return Text::upToZero(length, memory(),
        [&](char* into) { read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(into), length)); });
}

void ByteReader::skipFar(std::uint64_t length)
{
    fieldStart_ = offset();
    if (length > remaining())
        throwEndOfFile();
    if (length > static_cast<std::uint64_t>(end_ - cur_) && source_) {
        const std::uint64_t target = offset() + length;
        if (ahead_ && ahead_->busy()) {
            // The source is busy until the block read ahead is in; the
            // target may lie in it.
            const std::uint64_t blockOffset = windowOffset_ + static_cast<std::uint64_t>(end_ - window_);
            const std::size_t got = takeReadAhead();
            enterSpare(got, 0);
            if (target < blockOffset + got) {
                cur_ += target - blockOffset;
                readAhead();
                return;
            }
            ++aheadSkipped_;
        }
        if (source_->seek(target)) {
            windowOffset_ = target;
            window_ = cur_ = end_ = ahead_ ? spare_ + kGap : buffer_.data();
            return;
        }
        length = target - offset();
    }
    while (length > 0) {
        if (cur_ == end_)
            refill(1);
        const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(length, static_cast<std::uint64_t>(end_ - cur_)));
        cur_ += part;
        length -= part;
    }
}

} // namespace NR2003

namespace NR2003 {

void readUnchanged(platform::InputFile& file, std::uint64_t offset, std::uint8_t* into, std::size_t size)
{
    constexpr const char* changed = "The file changed after it was loaded.";
    check(file.unchanged(), changed);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = file.readAt(offset + done, into + done, size - done);
        check(got != 0, changed);
        done += got;
    }
    check(file.unchanged(), changed);
}

} // namespace NR2003
