// W sections: reading checks, texture segments and wall textures, the bytes
// they are written back as, and their consistency rules.
#include <gtest/gtest.h>

#include <limits>

#include "model/walls.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/support.h"
#include "tests/fixture/surfaces.h"
#include "tests/fixture/track.h"

namespace {

using fixture::Bytes;
using fixture::loadError;
using namespace NR2003;

// As the cast is unchecked, the root object must be a W section, and the graph must outlive the
// returned reference.
W_Section& rootSection(const SceneGraph& graph)
{
    return static_cast<W_Section&>(*graph.root->object()->data());
}

// A W section up to its curved flag, which the caller writes with what follows.
Bytes wStart(std::uint32_t vertical = 0)
{
    // The vertical word is the last one written, so it fills the final 4 bytes; the round trip
    // relies on this to find the flag words.
    Bytes file;
    file.object("W_SectionDescriptor").u32(7).f32(1.0F).f32(2.0F).u8(0x3C).u32(3);
    for (int i = 0; i < 6; ++i)
        file.f64(i);
    return file.u32(vertical);
}

// A W section whose texture segments start at these values, all slots empty.
Bytes withStarts(const std::vector<double>& starts, std::uint32_t wWordA = 0, std::uint32_t wWordB = 0x801)
{
    // The segment count is taken from the list, so count and content agree. The default 0x801 is
    // 2049, the lowest wWordB the consistency cases accept.
    Bytes file;
    fixture::wSectionStart(file, 1.0F, 2.0F, static_cast<std::uint32_t>(starts.size()), false, wWordA, wWordB);
    for (double start : starts)
        fixture::textureSegment(file, start);
    return file;
}

// Each file is sound up to one wrong value, and the message tells which check met it first.
TEST(Walls, ReadingChecks)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    // Stops after the segment's start value, so the next node a case writes lands in the first of
    // the five wall texture slots.
    const auto oneSegment = [] {
        Bytes file;
        return fixture::wSectionStart(file, 1.0F, 2.0F).f64(0.0);
    };
    // Any nonzero curved word, such as 5, calls for the -1.0 marker, then 36 bytes, wWordB and the
    // segment count. With a zero word, wWordB follows at once, so 0x801 must not be taken for a
    // marker. A slot is null or an appearance. An appearance with a diffuse texture or only a
    // light map needs coordinates after it, which may be neither null nor another kind of node.
    std::vector<Case> cases {
        { "version, nothing after it", Bytes {}.object("W_SectionDescriptor").u32(6), "W Section version must be 7." },
        { "marker +1.0", wStart().u32(1).f32(1.0F), "Expected -1 after vertical and curved flags." },
        { "marker NaN", wStart().u32(1).f32(std::numeric_limits<float>::quiet_NaN()), "Expected -1 after vertical and curved flags." },
        { "marker 0 under curved word 5", wStart().u32(5).u32(0), "Expected -1 after vertical and curved flags." },
        { "not curved: no marker, the word after is wWordB", wStart().u32(0).u32(0x801).u32(0), "W Sections require at least 1 texture segment." },
        { "no texture segment", wStart().u32(1).f32(-1.0F).zeros(36).u32(0x801).u32(0), "W Sections require at least 1 texture segment." },
        { "appearance is a texture", [&] { Bytes f = oneSegment(); return fixture::texture(f, "a.mip"); }(), "Expected appearance or null node." },
        { "appearance names a descriptor", oneSegment().ref(2), "Reference to object node references descriptor node" },
        { "fifth slot is wrong", [&] { Bytes f = oneSegment().null().null().null().null(); return fixture::textureCoords(f); }(), "Expected appearance or null node." },
        { "null coordinates", [&] { Bytes f = oneSegment(); return fixture::appearance(f, "d.mip").null(); }(), "Expected texture coords." },
        { "coordinates are an appearance", [&] { Bytes f = oneSegment(); fixture::appearance(f, "", "l.mip"); return f.ref(3); }(), "Expected texture coords." },
        { "mapping cut short", [&] { Bytes f = oneSegment(); fixture::appearance(f, "d.mip"); return fixture::textureCoords(f).u8(0).zeros(33); }(), "Unexpected end of file." },
        // No bound and no size word: a huge count runs into the end of the file...
        { "count beyond the file", [] { Bytes f; fixture::wSectionStart(f, 1.0F, 2.0F, 0xFFFFFFFF); return fixture::textureSegment(f, 0.0); }(), "Unexpected end of file." },
        // ...unless a check on bytes that are present fails first.
        { "count beyond the file, refused slot", [] { Bytes f; fixture::wSectionStart(f, 1.0F, 2.0F, 0xFFFFFFFF); fixture::textureSegment(f, 0.0).f64(0.5); return fixture::texture(f, "a.mip"); }(), "Expected appearance or null node." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadError(c.file), c.message);
    }
}

TEST(Walls, RoundTrip)
{
    // Flag words come back as 1; everything else byte for byte.
    Bytes file = wStart(7);
    // Different fill bytes for the three blocks make a swapped or dropped block show up in the
    // written bytes. 0x805 is wWordB and 3 the segment count.
    file.u32(5).f32(-1.0F).fill(4, 1).fill(16, 2).fill(16, 3).u32(0x805).u32(3);
    // Segment 1: all slots empty, 8 + 5 x 4 bytes.
    file.f64(0.0).null().null().null().null().null();
    // Segment 2: a diffuse-only wall in slot 2; the appearance is shared by a second slot.
    file.f64(0.25).null();
    fixture::appearance(file, "d.mip");
    fixture::textureCoords(file);
    fixture::mapping(file, 3);
    // In this file node 3 is the appearance and node 7 the coordinates, both first written for
    // slot 2. A mapping with a nonzero flag has no further bytes, so the two nulls right after the
    // 1 are slots 4 and 5.
    file.ref(3).ref(7).u8(1).null().null(); // the same appearance and coordinates, mapping flag set
    // Segment 3: diffuse and light map, two mappings, the diffuse one first.
    file.f64(0.5);
    fixture::appearance(file, "d2.mip", "l2.mip");
    fixture::textureCoords(file);
    // The diffuse mapping is this flag byte alone. The mapping written next, with its full data,
    // therefore belongs to the light map.
    file.u8(4);
    fixture::mapping(file, 3);
    file.null().null().null().null();

    const SceneGraph graph = fixture::load(file);
    const W_Section& section = rootSection(graph);
    EXPECT_TRUE(section.vertical);
    EXPECT_TRUE(section.curved);
    ASSERT_EQ(section.textureSegments.size(), 3u);
    // An empty slot is a null pointer in the array, not a wall texture with null nodes, so code
    // that walks the slots must test each pointer.
    for (const auto& wall : section.textureSegments[0]->wallTextures)
        EXPECT_EQ(wall, nullptr);
    const auto& second = section.textureSegments[1]->wallTextures;
    EXPECT_TRUE(second[0] == nullptr && second[1] != nullptr && second[2] != nullptr && second[3] == nullptr);
    // Both slots refer to the same node, so a change to that appearance would show in both walls.
    EXPECT_EQ(second[1]->appearance, second[2]->appearance);
    EXPECT_EQ(second[2]->diffuseMapping.mappingFlag, 1);
    const auto& third = section.textureSegments[2]->wallTextures[0];
    EXPECT_EQ(third->diffuseMapping.mappingFlag, 4);
    EXPECT_EQ(third->lightMapMapping.mappingFlag, 0);
    // The light map mapping has flag 0 and carries data; this byte shows that the data went to it
    // and not to the diffuse mapping.
    EXPECT_EQ(third->lightMapMapping.mapByteB, 0x22);

    std::string expected = file.str();
    // Offset of the vertical word. The 8 bytes replaced from there are the vertical and curved
    // words, 7 and 5 in the input and 1 and 1 when written.
    const std::size_t flags = wStart().size() - 4;
    expected.replace(flags, 8, Bytes {}.u32(1).u32(1).str());
    SceneGraph copy = fixture::load(file);
    EXPECT_EQ(copy.serialize(), expected);

    // A section without a curve has no marker and no curve data.
    Bytes flat;
    fixture::wSection(flat, 1.0F, 2.0F, "w.mip");
    copy = fixture::load(flat);
    EXPECT_FALSE(rootSection(copy).curved);
    // With no curve data in the file, the block must read as zeros and not be left unset.
    EXPECT_EQ(rootSection(copy).curveBlockA, (std::array<std::uint8_t, 16> {}));
    EXPECT_EQ(copy.serialize(), flat.str());
}

// All of these files load; isValid() alone tells them apart.
TEST(Walls, Consistency)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Bytes file;
        bool valid;
    };
    // The first start must equal 0, so -0.0 passes and NaN fails. Later starts must rise and stay
    // below 1: 0.5, 0.5 fails, and so does 1.0. A later NaN passes because comparisons with it are
    // false. The word cases test both sides of each limit: wWordA 5 passes and 6 fails, and wWordB
    // passes at 2049 and 2059 but fails at 2048 and 2060.
    const std::vector<Case> cases {
        { "starts 0, 0.5, 0.75", withStarts({ 0.0, 0.5, 0.75 }), true },
        { "starts 0, 0.5, 0.5", withStarts({ 0.0, 0.5, 0.5 }), false },
        { "starts 0, 0.5, 0.25", withStarts({ 0.0, 0.5, 0.25 }), false },
        { "starts 0, 1", withStarts({ 0.0, 1.0 }), false },
        { "first start 0.25", withStarts({ 0.25, 0.5 }), false },
        { "first start -0.0", withStarts({ -0.0, 0.5 }), true },
        { "first start NaN", withStarts({ nan }), false },
        { "later start NaN passes", withStarts({ 0.0, nan, 0.5 }), true },
        { "later start negative", withStarts({ 0.0, -0.5 }), false },
        { "wWordA 5", withStarts({ 0.0 }, 5), true },
        { "wWordA 6", withStarts({ 0.0 }, 6), false },
        { "wWordB 2048", withStarts({ 0.0 }, 0, 2048), false },
        { "wWordB 2049", withStarts({ 0.0 }, 0, 2049), true },
        { "wWordB 2059", withStarts({ 0.0 }, 0, 2059), true },
        { "wWordB 2060", withStarts({ 0.0 }, 0, 2060), false },
        { "textured wall", [] { Bytes f; return fixture::wSection(f, 1.0F, 2.0F, "w.mip"); }(), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rootSection(fixture::load(c.file)).isValid(), c.valid);
    }
}

// Starts from a valid section and breaks one field of a wall texture at a time, restoring the
// coordinates in between so that each result has a single cause.
TEST(Walls, WallTextureConsistency)
{
    // Reading refuses these forms; a graph built or changed in memory may hold them.
    Bytes file;
    fixture::wSectionStart(file, 1.0F, 2.0F, 2);
    fixture::textureSegment(file, 0.0, "w.mip");
    file.f64(0.5);
    // An appearance whose one texture is a mask, with neither diffuse nor light map. Such a wall
    // has no coordinates and no mappings in the file, so the four nulls after it are already the
    // other slots.
    fixture::appearanceStart(file).null().null().null().null().null();
    fixture::texture(file, "mask.mip");
    fixture::appearanceEnd(file.null());
    file.null().null().null().null();
    const SceneGraph graph = fixture::load(file);
    W_Section& section = rootSection(graph);
    // Both references point into the graph, so the edits below also change what section.isValid()
    // sees.
    WallTexture& textured = *section.textureSegments[0]->wallTextures[0];
    WallTexture& masked = *section.textureSegments[1]->wallTextures[0];
    EXPECT_TRUE(masked.isValid());
    // Missing coordinates are therefore valid here, while the same state makes the textured wall
    // invalid below.
    EXPECT_EQ(masked.textureCoords, nullNode());
    ASSERT_TRUE(textured.isValid());
    ASSERT_TRUE(section.isValid());

    // Kept to put the field back later, and also used as a node that is not an appearance.
    const NodeRef coords = textured.textureCoords;
    textured.textureCoords = nullNode();
    EXPECT_FALSE(textured.isValid());
    // The section is refused as well, which shows that its check covers its wall textures.
    EXPECT_FALSE(section.isValid());
    textured.textureCoords = coords;

    textured.appearance = coords; // neither null nor an appearance
    EXPECT_FALSE(textured.isValid());
    // A null appearance is accepted even though the coordinates are still set. In a file, a null
    // in this place gives an empty slot instead.
    textured.appearance = nullNode();
    EXPECT_TRUE(textured.isValid());
}

} // namespace
