#include "model/byte_stream.h"
#include "model/values.h"
#include "platform/platform.h"

#include <algorithm>

namespace NR2003 {

void prepareLargeBlock(void* data, std::size_t bytes) noexcept
{
    platform::prepareLargeBlock(data, bytes);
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

ByteReader::ByteReader(ByteSource& source, std::uint64_t size, std::size_t blockSize)
    : size_(size)
    , source_(&source)
{
    // Every number fits in one block.
    blockSize = std::max<std::size_t>(blockSize, 8);
    buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, blockSize)));
    window_ = cur_ = end_ = buffer_.data();
}

void ByteReader::refill(std::size_t n)
{
    if (n > remaining())
        throwEndOfFile();
    // Only a streamed reader gets here with bytes left: move the unread tail to
    // the front of the buffer and top it up.
    const auto kept = static_cast<std::size_t>(end_ - cur_);
    const std::uint64_t consumed = offset();
    std::memmove(buffer_.data(), cur_, kept);
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), kept + remaining()));
    std::size_t have = kept;
    while (have < wanted) {
        const std::size_t got = source_->readSome(buffer_.data() + have, wanted - have);
        if (got == 0)
            break;
        have += got;
    }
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
    if (into.size() - done >= buffer_.size()) {
        while (done < into.size()) {
            const std::size_t got = source_->readSome(into.data() + done, into.size() - done);
            if (got == 0)
                break;
            done += got;
        }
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

Text ByteReader::text(std::uint32_t length)
{
    need(length);
    // Most object names are empty: those take no memory.
    return Text::upToZero(length, memory(),
        [&](char* into) { read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(into), length)); });
}

void ByteReader::skip(std::uint64_t length)
{
    fieldStart_ = offset();
    if (length > remaining())
        throwEndOfFile();
    if (length > static_cast<std::uint64_t>(end_ - cur_) && source_ && source_->seek(offset() + length)) {
        windowOffset_ = offset() + length;
        window_ = cur_ = end_ = buffer_.data();
        return;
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
