// The reader under every body: little-endian fields, bounds, and the same
// results whether the bytes are in memory or streamed in small blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "model/byte_stream.h"
#include "tests/fixture/bytes.h"

namespace {

using NR2003::ByteReader;
using NR2003::FormatError;

// Hands out its bytes a few at a time, as a slow pipe would.
class TrickleSource : public NR2003::ByteSource {
public:
    explicit TrickleSource(std::span<const std::uint8_t> bytes, bool seeks = false)
        : bytes_(bytes)
        , seeks_(seeks)
    {
    }
    bool seek(std::uint64_t offset) override
    {
        if (seeks_)
            at_ = static_cast<std::size_t>(offset);
        return seeks_;
    }
    std::size_t readSome(std::uint8_t* into, std::size_t size) override
    {
        const std::size_t n = std::min({ size, std::size_t { 3 }, bytes_.size() - at_ });
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, into);
        at_ += n;
        return n;
    }

private:
    std::span<const std::uint8_t> bytes_;
    bool seeks_;
    std::size_t at_ = 0;
};

fixture::Bytes sample()
{
    fixture::Bytes bytes;
    bytes.u8(0xAB).u32(0x01020304).f64(-2.5).f32(1.5f).text("name").raw(std::string_view("ab\0cd", 5)).raw(std::string_view("\0xy", 3)).u32(7);
    bytes.fill(1000, 0x5A).u32(0xFFFFFFFF);
    return bytes;
}

void readSample(ByteReader& in)
{
    EXPECT_EQ(in.u8(), 0xAB);
    EXPECT_EQ(in.u32(), 0x01020304u);
    EXPECT_EQ(in.offset(), 5u);
    EXPECT_EQ(in.f64(), -2.5);
    EXPECT_EQ(in.f32(), 1.5f);
    EXPECT_EQ(in.text(in.u32()), "name");
    EXPECT_EQ(in.text(5), "ab");
    EXPECT_EQ(in.text(3), ""); // an empty name, and what follows its zero byte
    EXPECT_EQ(in.u32(), 7u);
    const auto block = in.block<24>();
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0x5A; }));
    in.skip(976);
    EXPECT_EQ(in.remaining(), 4u);
    EXPECT_EQ(in.u32(), 0xFFFFFFFFu);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_THROW(in.u8(), FormatError);
}

TEST(ByteReader, ReadsFromMemory)
{
    const fixture::Bytes bytes = sample();
    ByteReader in(bytes.span());
    readSample(in);
}

TEST(ByteReader, ReadsStreamedInSmallBlocks)
{
    const fixture::Bytes bytes = sample();
    // The smaller blocks (the sample is more than 64 of them) are read
    // ahead, beside the reads; a skip past them seeks where the source can.
    for (std::size_t block : { 8u, 9u, 13u, 64u, 1u << 20 }) {
        for (bool seeks : { false, true }) {
            SCOPED_TRACE(testing::Message() << block << (seeks ? " seeking" : ""));
            TrickleSource source(bytes.span(), seeks);
            ByteReader in(source, bytes.size(), block);
            readSample(in);
        }
    }
}

TEST(ByteReader, ShortReadMovesNothing)
{
    const fixture::Bytes bytes = fixture::Bytes {}.u32(1).u8(2).u8(3);
    ByteReader in(bytes.span());
    // Leaves two bytes, too few for another u32.
    in.u32();
    try {
        in.u32();
        FAIL();
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Unexpected end of file.");
    }
    EXPECT_EQ(in.offset(), 4u);
    // Three is one more than is left, so neither call may take the two bytes that are there.
    EXPECT_THROW(in.text(3), FormatError);
    EXPECT_THROW(in.skip(3), FormatError);
    EXPECT_EQ(in.offset(), 4u);
    EXPECT_EQ(in.u8(), 2);
}

TEST(ByteReader, StreamThatEndsEarlyIsAShortRead)
{
    const fixture::Bytes bytes = fixture::Bytes {}.u32(1).u32(2);
    TrickleSource source(bytes.span());
    // Twelve bytes are promised but eight arrive, so the third u32 passes the size check and fails
    // only when the source gives nothing.
    ByteReader in(source, 12, 8); // the file was longer when it was opened
    EXPECT_EQ(in.u32(), 1u);
    EXPECT_EQ(in.u32(), 2u);
    EXPECT_THROW(in.u32(), FormatError);
}

} // namespace
