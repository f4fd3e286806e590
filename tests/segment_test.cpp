// Segments: counts and size words of the section lists and records, the
// bytes a segment is written back as, and the walk that orders its sections.
#include <gtest/gtest.h>

#include <limits>

#include "model/segment.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/support.h"
#include "tests/fixture/track.h"

namespace {

using fixture::Bytes;
using fixture::loadError;
using namespace NR2003;

// The cast is unchecked, so the root of the graph must be a segment. The reference is writable
// even for a const graph, which lets the last part of Walk change the sections in memory, and it
// may be used only while the graph it came from lives.
Segment& rootSegment(const SceneGraph& graph)
{
    return static_cast<Segment&>(*graph.root->object()->data());
}

// Writes the object node with its descriptor, then the version word. The object takes table
// position 1 and its descriptor position 2, so the first X section written after them gets
// position 3. The calls of ref(2) and ref(3) in the tests below count on these numbers.
Bytes head(std::uint32_t version = 2)
{
    Bytes file;
    return file.object("SegmentDescriptor").u32(version);
}

// A segment up to its F section count: two X sections.
Bytes withX()
{
    // The size word is the number of references times 4, so 2 sections need 8. Two is also the
    // smallest X count that reading lets through, which makes this the shortest start for the
    // tests of later fields.
    Bytes file = head().u32(2).u32(8);
    fixture::xSection(file, 0.0F, 0.0F);
    return fixture::xSection(file, 1.0F, 1.0F);
}

// A segment up to its BM section count: two X sections, no F or W sections.
Bytes withBlocks()
{
    // The two zeros are the F and W counts; an empty list has no size word after its count. Then
    // come the flag word 1 and a block of 50 bytes, so the next word a caller adds is the BM
    // count.
    return withX().u32(0).u32(0).u32(1).zeros(50);
}

// Many rows stop right after the word that must be refused. If its check moved behind the reading
// of a later field, such a row would report the end of the file instead, so the rows hold the
// place of a check as well as its text.
TEST(Segment, ReadingChecks)
{
    struct Case {
        const char* what;
        Bytes file;
        // The text of the first failure. A huge count that passes gives the end of the file when
        // no data follows, but "Expected X Section." when a null reference does: references are
        // checked one by one as they are read, and the list size is not first compared with the
        // bytes left.
        const char* message;
    };
    // The bound of a count is 0xFFFFFFFF divided by the element size, and the bound itself is
    // refused. For references of 4 bytes it is 0x3FFFFFFF, so 0x3FFFFFFE still passes, with the
    // size word 0x3FFFFFFE * 4 = 0xFFFFFFF8. BM records take 12 bytes (0x15555554 * 12 =
    // 0xFFFFFFF0), BS records 16 (0x0FFFFFFE * 16 = 0xFFFFFFE0). A size must be a multiple of the
    // element size before it is compared with the count: for 3 X sections 14 fails the first test
    // and 16 the second.
    const std::vector<Case> cases {
        { "version, nothing after it", head(1), "Segment version must be 2." },
        { "no X section", head().u32(0), "Must have at least 2 X Sections." },
        { "one X section", head().u32(1), "Must have at least 2 X Sections." },
        { "X count at the bound", head().u32(0x3FFFFFFF), "Too many X Sections" },
        { "X count below the bound passes", head().u32(0x3FFFFFFE).u32(0xFFFFFFF8), "Unexpected end of file." },
        { "X refs present win over the end", head().u32(0x3FFFFFFE).u32(0xFFFFFFF8).null(), "Expected X Section." },
        { "3 X sections, size 14", head().u32(3).u32(14), "Size of X Section pointer array in bytes must be a multiple of 4." },
        { "3 X sections, size 16", head().u32(3).u32(16), "Size of X Section pointer array in bytes must be 4 times the number of X Sections." },
        { "5 X sections, size 24", head().u32(5).u32(24), "Size of X Section pointer array in bytes must be 4 times the number of X Sections." },
        { "X reference null", head().u32(2).u32(8).null(), "Expected X Section." },
        { "X reference an F section", [] { Bytes f = head().u32(2).u32(8); return fixture::fSection(f, 0, 0); }(), "Expected X Section." },
        { "X reference a descriptor", head().u32(2).u32(8).ref(2), "Reference to object node references descriptor node" },
        { "F count at the bound, nothing after it", withX().u32(0x3FFFFFFF), "Too many F Sections" },
        { "F count below the bound passes", withX().u32(0x3FFFFFFE).u32(0xFFFFFFF8), "Unexpected end of file." },
        { "F size 6", withX().u32(1).u32(6), "Size of F Section pointer array in bytes must be a multiple of 4." },
        { "F size 8", withX().u32(1).u32(8), "Size of F Section pointer array in bytes must be 4 times the number of F Sections." },
        { "F reference an X section", withX().u32(1).u32(4).ref(3), "Expected F Section." },
        { "F reference null", withX().u32(1).u32(4).null(), "Expected F Section." },
        { "W count at the bound", withX().u32(0).u32(0x3FFFFFFF), "Too many W Sections" },
        { "W size 2", withX().u32(0).u32(1).u32(2), "Size of W Section pointer array in bytes must be a multiple of 4." },
        { "W size 0", withX().u32(0).u32(1).u32(0), "Size of W Section pointer array in bytes must be 4 times the number of W Sections." },
        { "W reference an F section", [] { Bytes f = withX().u32(0).u32(1).u32(4); return fixture::fSection(f, 0, 0); }(), "Expected W Section." },
        { "BM count at the bound", withBlocks().u32(0x15555555), "Too many BM Sections" },
        { "BM count below the bound passes", withBlocks().u32(0x15555554).u32(0xFFFFFFF0), "Unexpected end of file." },
        { "2 BM, size 20", withBlocks().u32(2).u32(20), "Size of BM Section pointer array in bytes must be a multiple of 12." },
        { "2 BM, size 36", withBlocks().u32(2).u32(36), "Size of BM Section pointer array in bytes must be 12 times the number of BM Sections." },
        { "2 BM, size 24, one record", withBlocks().u32(2).u32(24).zeros(12).u32(0), "Unexpected end of file." },
        { "BS count at the bound", withBlocks().u32(0).u32(0x0FFFFFFF), "Too many BS Sections" },
        { "BS count below the bound passes", withBlocks().u32(0).u32(0x0FFFFFFE).u32(0xFFFFFFE0), "Unexpected end of file." },
        { "2 BS, size 20", withBlocks().u32(0).u32(2).u32(20), "Size of BS Section pointer array in bytes must be a multiple of 16." },
        { "2 BS, size 48", withBlocks().u32(0).u32(2).u32(48), "Size of BS Section pointer array in bytes must be 16 times the number of BS Sections." },
        { "BS records cut", withBlocks().u32(0).u32(1).u32(16).zeros(15), "Unexpected end of file." },
    };
    for (const Case& c : cases) {
        // All rows share one expectation, so a failure needs the name of its row.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadError(c.file), c.message);
    }
}

TEST(Segment, RoundTrip)
{
    fixture::SegmentLayout layout;
    layout.x = { { 0, 0 }, { 5, 5 }, { 10, 10 } };
    layout.f = { { 0, 0 }, { 2, 2 } };
    layout.w = { { 0, 0 }, { 3, 3 }, { 10, 10 } };
    // Numbers such as 1.5 and 0.25 have an exact binary form, so the fields can be compared after
    // loading without a tolerance.
    layout.bm = { { 1.5F, 7 }, { 2.5F, 8 } };
    layout.bs = { { 3.5F, 0.25F, 0.75F } };
    layout.texture = "s.mip";
    Bytes full;
    fixture::segment(full, layout);
    SceneGraph graph = fixture::load(full);
    // Refers into the graph loaded above, so it must not be used after graph is assigned again
    // further down.
    const Segment& segment = rootSegment(graph);
    EXPECT_TRUE(segment.segmentFlag);
    // An assertion rather than an expectation: the next lines index the list and must not run if
    // it is shorter.
    ASSERT_EQ(segment.bmSections.size(), 2u);
    EXPECT_EQ(segment.bmSections[1].position, 2.5F);
    EXPECT_EQ(segment.bmSections[1].bumpmapIndex, 8u);
    ASSERT_EQ(segment.bsSections.size(), 1u);
    EXPECT_EQ(segment.bsSections[0].bsValueB, 0.75F);
    EXPECT_EQ(segment.firstByte, 0xD3);
    // Comparing all bytes also covers the fields that have no expectation of their own above.
    EXPECT_EQ(graph.serialize(), full.str());

    // Empty F, W, BM and BS lists are their count alone.
    Bytes bare = withX().u32(0).u32(0).u32(1).fill(50, 0x61).u32(0).u32(0);
    // The block holds 0x61 instead of zeros, so a writer that put zeros in its place would be
    // noticed.
    graph = fixture::load(bare);
    EXPECT_EQ(graph.serialize(), bare.str());

    // Only the flag word 1 reads as true; others come back as 0.
    for (const auto& [flag, written] : std::vector<std::pair<std::uint32_t, std::uint32_t>> { { 2, 0 }, { 0, 0 }, { 1, 1 } }) {
        SCOPED_TRACE(flag);
        // Both sides build the same file but for the flag word. With the word 2 the file comes
        // back with 0, so this is a case where the written bytes differ from those read.
        graph = fixture::load(withX().u32(0).u32(0).u32(flag).zeros(50).u32(0).u32(0));
        EXPECT_EQ(graph.serialize(), withX().u32(0).u32(0).u32(written).zeros(50).u32(0).u32(0).str());
    }

    // An X section used twice is written as its index the second time.
    Bytes repeated = head().u32(3).u32(12);
    // Three references need 12 bytes: two new sections, then ref(3), which is the table position
    // of the first of them.
    fixture::xSection(repeated, 0.0F, 0.0F);
    fixture::xSection(repeated, 1.0F, 1.0F).ref(3).u32(0).u32(0).u32(1).zeros(50).u32(0).u32(0);
    graph = fixture::load(repeated);
    // The third entry must refer to the node of the first, not to a second section with equal
    // values.
    EXPECT_EQ(rootSegment(graph).xSections[2], rootSegment(graph).xSections[0]);
    EXPECT_EQ(graph.serialize(), repeated.str());
}

// The rows marked false must load like the others. Reading does not refuse sections that are out
// of order; that is left to isValid, which this test calls on the loaded segment.
TEST(Segment, Walk)
{
    // Every ordered comparison with NaN is false. A rule that fails on "less than" or "greater
    // than" therefore lets NaN pass, and the NaN rows hold the rules to that form.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using P = std::vector<fixture::Position>;
    const P threeX { { 0, 0 }, { 10, 10 }, { 20, 20 } };
    struct Case {
        const char* what;
        // With three or more X sections, neighbours may not go back in A or in B and may not be
        // equal in both: (0, 0) then (0, 1) passes, (1, 1) then (1, 1) fails. A list of just two
        // is accepted in any order.
        P x;
        // Only inner F sections, neither first nor last, are placed between two neighbouring X
        // sections. With X 1 at (10, 10), (12, 8) fails because it is past X 1 in A and before it
        // in B. Touching X 1 in one coordinate is accepted, whichever side the other lies on.
        P f;
        // W sections are placed like F sections but with a stricter touch: (10, 15) and (15, 10)
        // fail at X 1, where (10, 15) passes as an F section, while (10, 5) passes for both.
        P w;
        // A BM position is held against both coordinates of the first and last X section, ends
        // included. With a last section at (10, 8), position 9 fails: it is below A but above B.
        std::vector<fixture::BmRecord> bm;
        // The position follows the rule of the BM records. The two values after it must not be
        // negative; -0.0 passes, since it compares equal to 0.
        std::vector<fixture::BsRecord> bs;
        bool valid;
    };
    const std::vector<Case> cases {
        { "two X sections", { { 0, 0 }, { 1, 1 } }, {}, {}, {}, {}, true },
        { "two X sections going back are not compared", { { 1, 1 }, { 0, 0 } }, {}, {}, {}, {}, true },
        { "X equal neighbours", { { 0, 0 }, { 1, 1 }, { 1, 1 } }, {}, {}, {}, {}, false },
        { "X increasing", threeX, {}, {}, {}, {}, true },
        { "X equal in A only", { { 0, 0 }, { 0, 1 }, { 1, 2 } }, {}, {}, {}, {}, true },
        { "X A going back", { { 0, 0 }, { 2, 1 }, { 1, 2 } }, {}, {}, {}, {}, false },
        { "X B going back", { { 0, 2 }, { 1, 1 }, { 2, 3 } }, {}, {}, {}, {}, false },
        { "X NaN in the middle", { { 0, 0 }, { nan, nan }, { 1, 1 } }, {}, {}, {}, {}, true },
        { "F lists of two are not examined", threeX, { { 50, 50 }, { -5, -5 } }, {}, {}, {}, true },
        { "F inner before the first X", { { 5, 5 }, { 10, 10 } }, { { 0, 0 }, { 1, 1 }, { 2, 2 } }, {}, {}, {}, false },
        { "F inner between X 0 and 1", threeX, { { 0, 0 }, { 5, 5 }, { 10, 10 } }, {}, {}, {}, true },
        { "F inner between X 1 and 2", threeX, { { 0, 0 }, { 15, 15 }, { 20, 20 } }, {}, {}, {}, true },
        { "F inner at the last X", threeX, { { 0, 0 }, { 20, 20 }, { 30, 30 } }, {}, {}, {}, false },
        { "F inner beyond the last X", threeX, { { 0, 0 }, { 25, 25 }, { 30, 30 } }, {}, {}, {}, false },
        { "F equal neighbours", threeX, { { 0, 0 }, { 5, 5 }, { 5, 5 } }, {}, {}, {}, false },
        { "F crossing X 1, A ahead", threeX, { { 0, 0 }, { 12, 8 }, { 20, 20 } }, {}, {}, {}, false },
        { "F crossing X 1, B ahead", threeX, { { 0, 0 }, { 8, 12 }, { 20, 20 } }, {}, {}, {}, false },
        { "F touching X 1 in A, ahead in B", threeX, { { 0, 0 }, { 10, 15 }, { 20, 20 } }, {}, {}, {}, true },
        { "F touching X 1 in A, behind in B", threeX, { { 0, 0 }, { 10, 5 }, { 20, 20 } }, {}, {}, {}, true },
        { "F NaN inner is placed", threeX, { { 0, 0 }, { nan, nan }, { 20, 20 } }, {}, {}, {}, true },
        { "W touching X 1 in A, ahead in B", threeX, {}, { { 0, 0 }, { 10, 15 }, { 20, 20 } }, {}, {}, false },
        { "W ahead in A, touching X 1 in B", threeX, {}, { { 0, 0 }, { 15, 10 }, { 20, 20 } }, {}, {}, false },
        { "W touching X 1 in A, behind in B", threeX, {}, { { 0, 0 }, { 10, 5 }, { 20, 20 } }, {}, {}, true },
        { "W between X 1 and 2", threeX, {}, { { 0, 0 }, { 15, 15 }, { 20, 20 } }, {}, {}, true },
        { "W at the last X", threeX, {}, { { 0, 0 }, { 20, 20 }, { 30, 30 } }, {}, {}, false },
        // The X walk starts again for the W sections: after the F sections moved on
        // to X 1, a W section before it is still placed.
        { "W walk starts at X 0", threeX, { { 0, 0 }, { 15, 15 }, { 20, 20 } }, { { 0, 0 }, { 5, 5 }, { 10, 10 } }, {}, {}, true },
        // Within one list the walk goes on from where the last inner section
        // stood: past a NaN, a section behind that X section fails.
        { "F walk goes on", threeX, { { 0, 0 }, { 15, 15 }, { nan, nan }, { 5, 5 }, { 20, 20 } }, {}, {}, {}, false },
        { "BM within the ends", threeX, {}, {}, { { 0, 0 }, { 20, 1 } }, {}, true },
        { "BM below A of the first", threeX, {}, {}, { { -1, 0 } }, {}, false },
        { "BM below B of the first", { { 0, 2 }, { 10, 10 } }, {}, {}, { { 1, 0 } }, {}, false },
        { "BM above A of the last", threeX, {}, {}, { { 21, 0 } }, {}, false },
        { "BM above B of the last", { { 0, 0 }, { 10, 8 } }, {}, {}, { { 9, 0 } }, {}, false },
        { "BM NaN position", threeX, {}, {}, { { nan, 0 } }, {}, true },
        { "BS within, values 0", threeX, {}, {}, {}, { { 5, 0, 0 } }, true },
        { "BS value A -0.0", threeX, {}, {}, {}, { { 5, -0.0F, 1 } }, true },
        { "BS value A negative", threeX, {}, {}, {}, { { 5, -1, 0 } }, false },
        { "BS value B negative", threeX, {}, {}, {}, { { 5, 0, -1 } }, false },
        { "BS beyond the last", threeX, {}, {}, {}, { { 21, 0, 0 } }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::SegmentLayout layout;
        layout.x = c.x;
        layout.f = c.f;
        layout.w = c.w;
        layout.bm = c.bm;
        layout.bs = c.bs;
        Bytes file;
        fixture::segment(file, layout);
        // The graph is a temporary that lives to the end of this full expression, so the reference
        // from rootSegment is still good when isValid runs.
        EXPECT_EQ(rootSegment(fixture::load(file)).isValid(), c.valid);
    }

    // Fewer than two X sections, which only a graph changed in memory can hold.
    Bytes file;
    fixture::segment(file);
    const SceneGraph graph = fixture::load(file);
    // Reading refuses X counts of 0 and 1, so the list is shortened after the load.
    rootSegment(graph).xSections.pop_back();
    EXPECT_FALSE(rootSegment(graph).isValid());
}

} // namespace
