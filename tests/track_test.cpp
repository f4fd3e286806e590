// Tracks and track details: counts and size words, the types of their
// references, the bytes they are written back as, and their consistency rules.
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "model/segment.h"
#include "model/track.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/support.h"
#include "tests/fixture/surfaces.h"
#include "tests/fixture/track.h"

namespace {

using fixture::Bytes;
using fixture::loadError;
using namespace NR2003;

// The cast is unchecked, so the caller must pass a graph whose root object is a track. The
// reference points into the graph's own node data and is good only as long as that graph lives.
Track& rootTrack(const SceneGraph& graph)
{
    return static_cast<Track&>(*graph.root->object()->data());
}

// A track up to its bumpmap count.
Bytes head(std::uint32_t segments = 1, std::uint32_t version = 8)
{
    // The defaults give one segment and version 8, the version that reading accepts, so a case
    // names only what it wants to differ. The next word a caller appends is the bumpmap count.
    Bytes file;
    return file.object("TrackDescriptor").u32(version).u32(segments).u8(0x42).fill(24, 0x43).fill(4, 0x44);
}

// A track of one segment up to its decal count.
Bytes upToDecals()
{
    Bytes file;
    return fixture::trackStart(file, 1);
}

// A track of one segment up to its segment array size: no decals, no objects.
Bytes upToSegments()
{
    // The two zeros are the decal count and the object count. A count of zero has no size word
    // after it, so the next word is already the size of the segment array, which for this one
    // segment must be 4.
    return upToDecals().u32(0).u32(0);
}

// A track detail up to its U size word.
Bytes detailHead()
{
    // The detail has the accepted version 0 and a real appearance, so a case built on it gets past
    // both of those checks and fails at the U or V array.
    Bytes file;
    file.object("TrackDetailDescriptor").u32(0);
    fixture::appearance(file, "d.mip");
    for (int i = 0; i < 5; ++i)
        file.f64(i);
    return file;
}

// Each file is well formed up to the value under test, and many stop right after it. A specific
// message in place of "Unexpected end of file." therefore shows that the check runs before
// anything further is read.
TEST(Track, ReadingChecks)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    // The file is taken by value, so a case can pass a freshly built prefix. The node is written
    // straight after the size word, which makes it the first element of the array.
    const auto withNode = [](Bytes file, auto node) {
        node(file);
        return file;
    };
    const auto empty = [](Bytes& f) { f.object("EmptyDescriptor"); };
    // This is a complete, loadable detail. Where it stands in for a TSO reference or a segment, it
    // is refused for its type and not for its content.
    const auto detail = [](Bytes& f) { fixture::trackDetail(f); };
    // The large counts sit where the array size still fits in 32 bits: 0x3FFFFFFF decals x 4 is
    // 0xFFFFFFFC, while 0x40000000 x 4 would need a 33rd bit. Segments stop one lower, so
    // 0x3FFFFFFE x 4 = 0xFFFFFFF8 is the largest size tried. For bumpmaps, 89478485 x 48 is
    // 0xFFFFFFF0. A size of 50 fails as no multiple of 48; a size of 0 is a multiple and fails the
    // later comparison with the count.
    const std::vector<Case> cases {
        { "version, nothing after it", Bytes {}.object("TrackDescriptor").u32(7), "Track version must be 8." },
        { "no segment", Bytes {}.object("TrackDescriptor").u32(8).u32(0), "At least one segment is required." },
        { "segment count at the bound", Bytes {}.object("TrackDescriptor").u32(8).u32(0x3FFFFFFF), "Too many segments." },
        { "segment count below the bound passes", [] { Bytes f; return fixture::trackStart(f, 0x3FFFFFFE).u32(0).u32(0).u32(0xFFFFFFF8); }(), "Unexpected end of file." },
        { "segment references present win over the end", [] { Bytes f; return fixture::trackStart(f, 0x3FFFFFFE).u32(0).u32(0).u32(0xFFFFFFF8).null(); }(), "Expected segment." },
        { "no bumpmap, nothing after it", head().u32(0), "At least one bumpmap is required." },
        { "bumpmap size 0", head().u32(1).u32(0), "Size of bumpmap array in bytes must be 48 times the number of bumpmaps." },
        { "bumpmap size 50", head().u32(1).u32(50), "Size of bumpmap array in bytes must be a multiple of 48." },
        { "2 bumpmaps, size 48", head().u32(2).u32(48), "Size of bumpmap array in bytes must be 48 times the number of bumpmaps." },
        { "bumpmaps the file cannot hold", head().u32(89478485).u32(0xFFFFFFF0).zeros(48), "Unexpected end of file." },
        { "decal count above the bound", upToDecals().u32(0x40000000), "Too many decals." },
        { "decal count at the bound passes", upToDecals().u32(0x3FFFFFFF).u32(0xFFFFFFFC), "Unexpected end of file." },
        { "decal size 6", upToDecals().u32(1).u32(6), "Size of decal array in bytes must be a multiple of 4." },
        { "1 decal, size 8", upToDecals().u32(1).u32(8), "Size of decal array in bytes must be 4 times the number of decals." },
        { "decal null", upToDecals().u32(1).u32(4).null(), "Expected Track Detail." },
        { "decal an empty object", withNode(upToDecals().u32(1).u32(4), empty), "Expected Track Detail." },
        { "object count above the bound", upToDecals().u32(0).u32(0x40000000), "Too many objects." },
        { "object count at the bound passes", upToDecals().u32(0).u32(0x3FFFFFFF).u32(0xFFFFFFFC), "Unexpected end of file." },
        { "object size 2", upToDecals().u32(0).u32(1).u32(2), "Size of object array in bytes must be a multiple of 4." },
        { "1 object, size 8", upToDecals().u32(0).u32(1).u32(8), "Size of object array in bytes must be 4 times the number of decals." },
        { "object null", upToDecals().u32(0).u32(1).u32(4).null(), "Expected TSO Reference." },
        { "object a track detail", withNode(upToDecals().u32(0).u32(1).u32(4), detail), "Expected TSO Reference." },
        { "segment size 2", upToSegments().u32(2), "Size of segment array in bytes must be a multiple of 4." },
        { "1 segment, size 8", upToSegments().u32(8), "Size of segment array in bytes must be 4 times the number of decals." },
        { "segment null", upToSegments().u32(4).null(), "Expected segment." },
        { "segment a track detail", withNode(upToSegments().u32(4), detail), "Expected segment." },
        { "segment a descriptor", upToSegments().u32(4).ref(2), "Reference to object node references descriptor node" },
        { "detail version", Bytes {}.object("TrackDetailDescriptor").u32(1), "Track detail version must be 0." },
        { "detail appearance null", Bytes {}.object("TrackDetailDescriptor").u32(0).null(), "Appearance node is required." },
        { "detail appearance a texture", [] { Bytes f; f.object("TrackDetailDescriptor").u32(0); return fixture::texture(f, "a.mip"); }(), "Appearance node is required." },
        { "detail U size 24", detailHead().u32(24), "Size of U coordinate array in bytes must be 32." },
        { "detail V size 0", detailHead().u32(32).zeros(32).u32(0), "Size of V coordinate array in bytes must be 32." },
        { "detail V values cut", detailHead().u32(32).zeros(32).u32(32).zeros(31), "Unexpected end of file." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file that loads gives "(loaded)", which matches none of the messages, so a check that
        // stops firing fails the case too.
        EXPECT_EQ(loadError(c.file), c.message);
    }
}

// Three files are loaded and written back: one in exact form, which must return byte for byte, one
// with loose size words, which must return normalised, and a track detail as the root.
TEST(Track, RoundTrip)
{
    fixture::TrackLayout layout;
    layout.bumpmaps = 2;
    layout.decals = { "a.mip", "b.mip" };
    fixture::SegmentLayout second;
    second.f = { { 0, 0 }, { 5, 5 }, { 10, 10 } };
    // The second number is a bumpmap index. With two bumpmaps, 1 is the highest that isValid()
    // accepts.
    second.bm = { { 5, 1 } };
    second.texture = "s.mip";
    // The layout already holds one segment by default, so this makes the two expected below.
    layout.segments.push_back(second);
    Bytes file;
    fixture::track(file, layout);
    SceneGraph graph = fixture::load(file);
    const Track& track = rootTrack(graph);
    EXPECT_EQ(track.bumpmaps.size(), 2u);
    // A bumpmap is 48 bytes and ends with quadB, so this float is the last of the 96 bytes. It
    // comes out right only if reading steps from one bumpmap to the next by the full size.
    EXPECT_EQ(track.bumpmaps[1].quadB[3], 4.0F);
    EXPECT_EQ(track.decals.size(), 2u);
    EXPECT_TRUE(track.objects.empty());
    EXPECT_EQ(track.segments.size(), 2u);
    EXPECT_TRUE(track.isValid());
    EXPECT_EQ(graph.serialize(), file.str());

    // Size words that pass without being exact come back exact; the skipped
    // word comes back as 0; exactly the counted bumpmaps are read.
    const auto build = [](std::uint32_t bumpmapSize, std::uint32_t skipped, std::uint32_t decalSize) {
        // The file has two segments and 49 bumpmaps. The loop writes exactly 49 whatever the size
        // word claims, so a reader that trusted the size would run into the words that follow.
        Bytes f = head(2).u32(49).u32(bumpmapSize);
        for (int i = 0; i < 49; ++i)
            fixture::bumpmap(f);
        f.u32(skipped).u32(5).u32(decalSize);
        for (int i = 0; i < 5; ++i)
            fixture::trackDetail(f);
        // No objects, hence no object size word; the 8 is the segment array size, 2 x 4.
        f.u32(0).u32(8);
        fixture::segment(f);
        return fixture::segment(f);
    };
    // 2400 is 50 x 48, yet 2400 / 49 in whole numbers is still 48; likewise 24 is a multiple of 4
    // and 24 / 5 gives 4. The exact sizes, written back below, are 2352 and 20.
    graph = fixture::load(build(2400, 0x12345678, 24));
    EXPECT_EQ(rootTrack(graph).bumpmaps.size(), 49u);
    EXPECT_EQ(graph.serialize(), build(49 * 48, 0, 20).str());

    // A track detail alone.
    Bytes detail;
    fixture::trackDetail(detail);
    graph = fixture::load(detail);
    EXPECT_TRUE(static_cast<const TrackDetail&>(*graph.root->object()->data()).isValid());
    EXPECT_EQ(graph.serialize(), detail.str());
}

// Cuts one valid file at every length from 0 to one byte short. No prefix may load, and no other
// check may fire on a value that is only partly there.
TEST(Track, EveryCutEndsTheFile)
{
    fixture::TrackLayout layout;
    layout.decals = { "d.mip" };
    fixture::SegmentLayout segment;
    // The lists are filled so that cuts also fall inside their entries; an empty list would leave
    // that reading code untried.
    segment.x = { { 0, 0 }, { 5, 5 }, { 10, 10 } };
    segment.f = { { 0, 0 }, { 5, 5 } };
    segment.w = { { 0, 0 } };
    segment.bm = { { 1, 0 } };
    segment.bs = { { 2, 0, 0 } };
    segment.texture = "s.mip";
    layout.segments = { segment };
    Bytes file;
    fixture::track(file, layout);
    const std::vector<std::uint8_t>& bytes = file.bytes();
    // Without this the loop would prove little: a file refused for another reason could fail at
    // the same point for many cuts.
    ASSERT_EQ(loadError(file), "(loaded)");
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A failure is recorded without leaving the loop, so one run shows every bad cut. An
        // exception other than FormatError is not caught here and ends the test.
        try {
            SceneGraph::fromMemory(std::span(bytes).first(cut));
            ADD_FAILURE() << "loaded";
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "Unexpected end of file.");
        }
    }
}

// These files all load; the rules tested here belong to isValid(), not to reading.
TEST(Track, Consistency)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using Quad = std::array<float, 4>;
    struct Case {
        const char* what;
        Quad quadA;
        Quad quadB;
        std::uint32_t bumpmapIndex;
        bool valid;
    };
    const Quad zeros { 0, 0, 0, 0 };
    // quadB must rise strictly, so 2, 2 fails, while quadA may repeat values. NaN passes because
    // comparisons with it are false, and -0.0 passes because it equals 0. The values -2, -1, 0, 1
    // do rise but are refused for being negative. With two bumpmaps the valid indexes are 0 and 1,
    // so 2 fails.
    const std::vector<Case> cases {
        { "increasing", zeros, { 1, 2, 3, 4 }, 1, true },
        { "equal neighbours", zeros, { 1, 2, 2, 3 }, 0, false },
        { "decreasing", zeros, { 1, 3, 2, 4 }, 0, false },
        { "NaN between", zeros, { 1, 2, nan, 3 }, 0, true },
        { "-0.0 values", { -0.0F, 0, 0, 0 }, { -0.0F, 1, 2, 3 }, 0, true },
        { "quadA negative", { 0, 0, 0, -1 }, { 1, 2, 3, 4 }, 0, false },
        { "quadB negative", zeros, { -2, -1, 0, 1 }, 0, false },
        { "index at the number of bumpmaps", zeros, { 1, 2, 3, 4 }, 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = head(2).u32(2).u32(96);
        // The first bumpmap is a good one from the fixture and the second carries the case's
        // values: 16 filler bytes, then two quads of 16 bytes, 48 in all. A check that looked at
        // the first bumpmap alone would miss the bad ones.
        fixture::bumpmap(file);
        file.fill(16, 0);
        for (float value : c.quadA)
            file.f32(value);
        for (float value : c.quadB)
            file.f32(value);
        // In order: the skipped word, no decals, no objects, and a segment array size of 2 x 4.
        file.u32(0).u32(0).u32(0).u32(8);
        fixture::segment(file);
        fixture::SegmentLayout withBm;
        // The index under test is in the last entry of the last segment, so the check has to visit
        // all segments and all their entries to find it.
        withBm.bm = { { 5, 0 }, { 5, c.bumpmapIndex } };
        fixture::segment(file, withBm);
        // The loaded graph is a temporary that lives until the end of this statement, long enough
        // for the reference into it.
        EXPECT_EQ(rootTrack(fixture::load(file)).isValid(), c.valid);
    }

    // A decal without appearance, which only a graph changed in memory can hold.
    Bytes file;
    fixture::trackDetail(file);
    const SceneGraph graph = fixture::load(file);
    // The graph being const does not make its node data const, which is what allows the change
    // below.
    auto& detail = static_cast<TrackDetail&>(*graph.root->object()->data());
    detail.appearance = nullNode();
    EXPECT_FALSE(detail.isValid());
}

} // namespace
