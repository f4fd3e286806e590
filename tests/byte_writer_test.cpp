// The writer under every body: little-endian fields, appended in order, in
// memory that it reuses once what it held has been written out.
#include <gtest/gtest.h>

#include <string>

#include "model/byte_stream.h"
#include "tests/fixture/bytes.h"

namespace {

using NR2003::ByteWriter;

// Every kind of field, many times over: the output grows well past the room
// the writer makes at once, and every field lands where the fixture puts it.
TEST(ByteWriter, FieldsAreAppendedInOrder)
{
    ByteWriter out;
    fixture::Bytes expected;
    const std::string longText(100000, 'x'); // more than the room made at once
    for (std::uint32_t i = 0; i < 20000; ++i) {
        out.u8(static_cast<std::uint8_t>(i));
        out.u32(i * 2654435761u);
        out.u64(std::uint64_t { i } << 40 | 7);
        out.f32(0.5f * static_cast<float>(i));
        out.f64(-0.25 * i);
        out.text(i % 1000 == 0 ? std::string_view(longText) : "ab");
        out.zeros(3);
        expected.u8(static_cast<std::uint8_t>(i)).u32(i * 2654435761u).u32(7).u32(i << 8);
        expected.f32(0.5f * static_cast<float>(i)).f64(-0.25 * i);
        expected.text(i % 1000 == 0 ? std::string_view(longText) : "ab").zeros(3);
    }
    EXPECT_EQ(out.data(), expected.str());
    EXPECT_EQ(out.take(), expected.str());
    EXPECT_TRUE(out.data().empty());
    out.u32(5);
    EXPECT_EQ(out.take(), fixture::Bytes {}.u32(5).str());
}

// A writer reserved for its output holds it in that one allocation up to
// the last byte: room made near the end stays within what was reserved.
TEST(ByteWriter, ReservedRoomIsNotOutgrown)
{
    constexpr std::size_t kBytes = std::size_t { 1 } << 20;
    ByteWriter out;
    out.reserve(kBytes);
    out.u8(1);
    const char* held = out.data().data();
    for (std::size_t i = 1; i < kBytes / 4; ++i)
        out.u32(static_cast<std::uint32_t>(i));
    out.zeros(3);
    EXPECT_EQ(out.data().size(), kBytes);
    EXPECT_EQ(out.data().data(), held);
}

// After clear() the writer writes over the memory of what it held: a
// filled group of fields is still zero where nothing was stored.
TEST(ByteWriter, FillIsZeroInMemoryThatHeldOtherBytes)
{
    ByteWriter out;
    for (int i = 0; i < 64; ++i)
        out.u32(0xFFFFFFFFu);
    out.clear();
    out.fill(64, [](std::uint8_t* at) { at[5] = 9; });
    std::string expected(64, '\0');
    expected[5] = 9;
    EXPECT_EQ(out.data(), expected);
    out.clear();
    out.zeros(16);
    EXPECT_EQ(out.data(), std::string(16, '\0'));
}

} // namespace
